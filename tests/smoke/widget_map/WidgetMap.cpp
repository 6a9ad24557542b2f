// A Qt generic plug-in for the scripted sessions: loaded into the real
// program with QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=velmorawidgetmap, it
// writes where every visible widget lies on the screen to the file named by
// VELMORA_WIDGET_MAP, a few times a second, so that a script can click a tab,
// a button or a list row by its caption instead of by guessed coordinates.
//
// One line per widget, tab or list row, fields separated by tabs:
//   WINDOW_TITLE  CLASS  OBJECT_NAME  TEXT  X  Y  WIDTH  HEIGHT
// (screen coordinates; rows of lists and tabs of tab bars have the class
// "item" and "tab"). The file is replaced whole by a rename, never half
// written nor missing.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString clean(QString text) {
    text.replace('\t', ' ').replace('\n', ' ').remove('&');
    return text;
}

QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (w->isWindow()) return w->windowTitle();
    return {};
}

void line(QTextStream& out, const QString& window, const QString& kind, const QString& name,
          const QString& text, const QRect& r) {
    out << clean(window) << '\t' << kind << '\t' << name << '\t' << clean(text) << '\t' << r.x()
        << '\t' << r.y() << '\t' << r.width() << '\t' << r.height() << '\n';
}

QRect onScreen(const QWidget* w, const QRect& local) {
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

void writeMap(const QString& path) {
    QFile file(path + ".new");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&file);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        const QString title = top->windowTitle().trimmed();
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all) {
            if (!w->isVisible() || (w != top && w->window() != top)) continue;
            line(out, title, w->metaObject()->className(), w->objectName(), textOf(w),
                 onScreen(w, w->rect()));
            if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                // Only tabs the bar shows (the rest are scrolled out of it).
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->rect().contains(tabs->tabRect(i)))
                        line(out, title, "tab", w->objectName(), tabs->tabText(i),
                             onScreen(w, tabs->tabRect(i)));
            } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                const QAbstractItemModel* model = view->model();
                if (!model || !view->viewport()) continue;
                const int columns = std::min(model->columnCount(view->rootIndex()), 4);
                for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 500); ++row) {
                    for (int column = 0; column < columns; ++column) {
                        const QModelIndex index = model->index(row, column, view->rootIndex());
                        const QRect r = view->visualRect(index);
                        if (!r.isValid() || !view->viewport()->rect().intersects(r)) continue;
                        line(out, title, "item", w->objectName(),
                             model->data(index, Qt::DisplayRole).toString(),
                             onScreen(view->viewport(), r));
                    }
                }
            }
        }
    }
    out.flush();
    file.close();
    // rename(2) replaces the old map in one step: a reader never finds none.
    std::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData());
}

class WidgetMapPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "widget_map.json")
public:
    QObject* create(const QString&, const QString&) override {
        const QString path = qEnvironmentVariable("VELMORA_WIDGET_MAP");
        if (path.isEmpty()) return nullptr;
        // Generic plug-ins are made before the application object has its
        // event loop; the timer starts once it runs.
        auto* timer = new QTimer;
        timer->setInterval(200);
        QObject::connect(timer, &QTimer::timeout, timer, [path] {
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) writeMap(path);
        });
        timer->start();
        return timer;
    }
};

} // namespace

#include "WidgetMap.moc"
