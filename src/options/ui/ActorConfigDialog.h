#pragma once
// The Config dialog of a libvisual actor, made from the parameters it
// declares: a check box for an on/off setting, a list for named choices, a
// spin box for a number (within the actor's range where it gives one), a
// line for text and a colour swatch that opens a colour chooser. Each change
// reaches the running actor at once (through the `apply` callback); closing
// the dialog keeps the values in the actors' settings file, one section per
// actor. An actor without parameters gets a dialog that says so.

#include "vis/plugins/ActorParams.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QColorDialog;
class QPushButton;

namespace velmora::options {

class ActorConfigDialog : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const vis::plugins::ParamSettings&)>;

    // actor: the actor's registry name (its section in settingsFile); title:
    // its name as the list shows it.
    ActorConfigDialog(std::string actor, const QString& title,
                      std::vector<vis::plugins::ActorParam> params,
                      std::filesystem::path settingsFile, Apply apply, QWidget* parent = nullptr);

    const std::string& actor() const { return actor_; }
    // The values as the dialog holds them now.
    const std::vector<vis::plugins::ActorParam>& params() const { return params_; }
    // The object name of a parameter's editor ("param:" and its name).
    static QString editorName(const std::string& param);

protected:
    void done(int result) override;

private:
    // A new value for parameter `index` from its editor.
    void changed(std::size_t index, const std::string& value);
    void chooseColour(std::size_t index, QPushButton* swatch);

    std::string actor_;
    std::vector<vis::plugins::ActorParam> params_;
    std::filesystem::path settingsFile_;
    Apply apply_;
};

} // namespace velmora::options
