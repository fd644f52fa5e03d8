// The editor in each language: every text it shows on its labels, buttons,
// tool tips and sheets is a text of that language's string table.
#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/OpenDialogFilters.h"
#include "editor/StateOwner.h"
#include "platform/LocalizedStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace lumivo {
namespace {

std::filesystem::path stringsDir() {
    return std::filesystem::path(LUMIVO_TEST_RESOURCES) / "strings";
}

// A state owner that answers from one language's string table.
class LanguageOwner : public BasicStateOwner {
public:
    explicit LanguageOwner(const std::string& language) : table_(stringsDir(), language) {}
    std::string getLocalizedStringForKey(const std::string& key) const override {
        return table_.getLocalizedStringForKey(key);
    }

private:
    LocalizedStrings table_;
};

// Every text of a language's table.
std::set<QString> tableTexts(const std::string& language) {
    QFile file(QString::fromStdString((stringsDir() / ("BS_" + language + ".plist")).string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::set<QString> texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("string")) {
            texts.insert(xml.readElementText());
        }
    }
    return texts;
}

class EditorCaptions : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorCaptions, EveryShownTextComesFromTheLanguagesTable) {
    const std::string language = GetParam();
    LanguageOwner owner(language);
    StateOwner::setShared(&owner);
    {
        MainScreenViewController editor;
        const std::set<QString> texts = tableTexts(language);
        const QString zoomWord = QString::fromStdString(owner.getLocalizedStringForKey("ZOOM"));
        static const QRegularExpression letters(QStringLiteral("\\p{L}"));

        const auto check = [&](QWidget* widget, const char* what, const QString& text) {
            if (!text.contains(letters) || text == QLatin1String("Lumivo")) {
                return;
            }
            if (text == zoomLabelText(zoomWord, 1.0F)) {
                return;
            }
            EXPECT_TRUE(texts.count(text))
                << language << ": " << widget->objectName().toStdString() << " " << what << " \""
                << text.toStdString() << "\" is not from the string table";
        };
        QList<QWidget*> widgets = editor.findChildren<QWidget*>();
        widgets.append(&editor);
        int checked = 0;
        for (QWidget* w : widgets) {
            if (auto* label = qobject_cast<QLabel*>(w)) {
                check(w, "text", label->text());
                ++checked;
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                check(w, "title", button->text());
                ++checked;
            }
            check(w, "tool tip", w->toolTip());
            if (w->isWindow()) {
                check(w, "window title", w->windowTitle());
            }
        }
        // The walk reached the panel, the bottom bar and the sheets.
        EXPECT_GT(checked, 80);
    }
    StateOwner::setShared(nullptr);
}

TEST_P(EditorCaptions, TheShareMenuAndTheOpenDialogsTypesSpeakTheLanguage) {
    const std::string language = GetParam();
    LanguageOwner owner(language);
    StateOwner::setShared(&owner);
    {
        MainScreenViewController editor;
        const std::set<QString> texts = tableTexts(language);
        auto* share = editor.findChild<QMenu*>(QStringLiteral("shareMenu"));
        ASSERT_NE(share, nullptr);
        ASSERT_EQ(share->actions().size(), 4);
        for (const QAction* entry : share->actions()) {
            EXPECT_TRUE(texts.count(entry->text()))
                << language << ": share entry \"" << entry->text().toStdString() << "\"";
        }
        const QStringList filters = openDialogNameFilters([&](const char* key) {
            return QString::fromStdString(owner.getLocalizedStringForKey(key));
        });
        // The words of "All photos", "All files" and camera RAW are the language's;
        // the other families go by their formats' names.
        for (const char* key : {"ALL_PHOTOS", "ALL_FILES", "CAMERA_RAW"}) {
            const QString word = QString::fromStdString(owner.getLocalizedStringForKey(key));
            EXPECT_TRUE(texts.count(word)) << language << ": " << key;
            EXPECT_TRUE(std::any_of(
                filters.begin(), filters.end(),
                [&](const QString& f) { return f.startsWith(word + QStringLiteral(" (")); }))
                << language << ": no type titled " << word.toStdString();
        }
    }
    StateOwner::setShared(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorCaptions,
                         ::testing::Values("en", "de", "fr", "es", "pt"));

} // namespace
} // namespace lumivo
