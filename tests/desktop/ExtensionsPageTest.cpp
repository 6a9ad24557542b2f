// The options window's "Extensions" tab on a temporary XDG tree: what the
// boxes show, what "Associate" writes, and the message when it cannot.

#include "options/ui/ExtensionsPage.h"
#include "common/ConfigTable.h"
#include "common/ProfileFile.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace velmora;
using namespace velmora::options;
namespace fs = std::filesystem;

namespace {

struct PageFixture : ::testing::Test {
    test::TempDir dir{"velmora-extensions"};
    std::vector<QString> messages;
    std::unique_ptr<ExtensionsPage> page;

    void SetUp() override {
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ui::setMessagePresenter(
            [this](QMessageBox::Icon, const QString& text) { messages.push_back(text); });
        page = makePage("[Options]\nIcon=2\n");
    }
    void TearDown() override { ui::setMessagePresenter({}); }

    static std::unique_ptr<ExtensionsPage> makePage(const std::string& ini) {
        const ConfigReader config(ProfileFile::parse(ini), ScreenSize{1280, 1024});
        return std::make_unique<ExtensionsPage>(OptionsContext{config, nullptr, nullptr, {}});
    }
    QCheckBox* box(const char* caption) {
        for (QCheckBox* b : page->FileAss)
            if (b->text() == caption) return b;
        ADD_FAILURE() << caption;
        return nullptr;
    }
};

} // namespace

TEST_F(PageFixture, BoxesCaptionsAndIconBar) {
    ASSERT_EQ(page->FileAss.size(), 39u);
    EXPECT_EQ(page->FileAss[0]->text(), ".Vpl");
    EXPECT_EQ(page->FileAss[0]->objectName(), "FileAss1");
    EXPECT_EQ(page->FileAss[15]->text(), ".Mp+");
    EXPECT_EQ(page->FileAss[38]->text(), ".Tta");
    EXPECT_EQ(page->FileAss[38]->objectName(), "FileAss39");
    EXPECT_EQ(page->btnAssociate->toolTip(), "Associate");
    // The bar runs over the icons shipped beside the program (a copy beside
    // this test), and the chosen one is shown and kept.
    EXPECT_EQ(page->associations().iconCount(), 4);
    EXPECT_EQ(page->IconsTrack->maximum(), 3);
    EXPECT_EQ(page->IconsTrack->value(), 2);
    EXPECT_FALSE(page->IconsImage->pixmap().isNull());
    page->IconsTrack->setValue(3);
    ConfigValues values;
    page->writeConfig(values);
    EXPECT_EQ(values.integer(ConfigKey::OptionsIcon), 3);
}

TEST_F(PageFixture, AssociateUntickAndTheNextShow) {
    page->DeselectClick();
    box(".Mp3")->setChecked(true);
    box(".Vpl")->setChecked(true);
    page->AssociateClick();
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    // A box unticked without "Associate" is ticked again on the next show;
    // the shared type's other boxes (.Mp1) show as associated too.
    box(".Mp3")->setChecked(false);
    page->UpdateExts();
    EXPECT_TRUE(box(".Mp3")->isChecked());
    EXPECT_TRUE(box(".Mp1")->isChecked());
    EXPECT_FALSE(box(".Wav")->isChecked());

    // Unticked and associated: gone, and it stays unticked on the next show.
    box(".Mp3")->setChecked(false);
    box(".Mp1")->setChecked(false);
    page->AssociateClick();
    auto fresh = makePage("");
    fresh->UpdateExts();
    EXPECT_FALSE(fresh->FileAss[5]->isChecked()); // .Mp3
    EXPECT_TRUE(fresh->FileAss[0]->isChecked());  // .Vpl
}

TEST_F(PageFixture, AFailedWriteIsReportedAndTheBoxesShowTheRealState) {
    // A file where the configuration folder should be.
    std::ofstream(dir / "config") << "x";
    page->SelectAllClick();
    page->AssociateClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Can not change the file associations: "))
        << messages[0].toStdString();
    for (QCheckBox* b : page->FileAss)
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
}
