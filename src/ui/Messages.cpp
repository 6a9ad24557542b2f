#include "ui/Messages.h"

#include <QApplication>

namespace velmora::ui {
namespace {
MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}
} // namespace

void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    if (presenter()) {
        presenter()(icon, text);
        return;
    }
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void setMessagePresenter(MessagePresenter p) {
    presenter() = std::move(p);
}

} // namespace velmora::ui
