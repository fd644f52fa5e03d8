// Every caption of the interface files comes from the string table, in each
// language the program ships, and the tables hold no English in the other
// languages beyond words that are the same.
#include "platform/LocalizedStrings.h"
#include "tests/support/QtAppEnvironment.h"
#include "widgets/CaptionKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <set>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

const char* const kLanguages[] = {"en", "de", "fr", "es", "pt"};

// The editor's interface files: the main view and its sheets.
const char* const kInterfaceFiles[] = {"MainScreenViewController", "ExportOptionsSheet",
                                       "LoadProgressSheet", "RateUsSheet", "SaveChangesSheet"};

// Words a language writes as English does.
const std::map<std::string, std::set<std::string>> kSameAsEnglish = {
    {"de", {"FORMAT", "GAMMA", "OK", "ZOOM", "COLOR_CYAN", "VIGNETTE"}},
    {"fr",
     {"GAMMA", "OK", "SATURATION", "VIBRANCE", "ZOOM", "LUMINANCE", "COLOR_CYAN", "COLOR_VIOLET",
      "VIGNETTE"}},
    {"es", {"COLOR_ADJUST", "GAMMA", "NO", "ZOOM"}},
    {"pt", {"OK", "ZOOM"}},
};

std::filesystem::path stringsDir() {
    return std::filesystem::path(LUMIVO_TEST_RESOURCES) / "strings";
}

// One widget of an interface file: its shown texts and the keys it names.
struct UiWidget {
    QString name;
    std::map<QString, QString> texts; // text, toolTip, windowTitle, title
    std::map<QString, QString> keys;  // textKey, toolTipKey, windowTitleKey
};

std::vector<UiWidget> readInterfaceFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<UiWidget> widgets;
    std::vector<std::size_t> open; // indices of the enclosing widgets
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("widget")) {
                widgets.push_back(
                    {xml.attributes().value(QLatin1String("name")).toString(), {}, {}});
                open.push_back(widgets.size() - 1);
            } else if (xml.name() == QLatin1String("property")) {
                property = xml.attributes().value(QLatin1String("name")).toString();
            } else if (xml.name() == QLatin1String("string") && !open.empty() &&
                       !property.isEmpty()) {
                const QString value = xml.readElementText();
                UiWidget& w = widgets[open.back()];
                if (property.endsWith(QLatin1String("Key"))) {
                    w.keys[property] = value;
                } else if (property == QLatin1String("text") ||
                           property == QLatin1String("toolTip") ||
                           property == QLatin1String("windowTitle") ||
                           property == QLatin1String("title")) {
                    w.texts[property] = value;
                }
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("widget")) {
                open.pop_back();
            } else if (xml.name() == QLatin1String("property")) {
                property.clear();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return widgets;
}

QString keyPropertyFor(const QString& textProperty) {
    if (textProperty == QLatin1String("toolTip")) {
        return QStringLiteral("toolTipKey");
    }
    if (textProperty == QLatin1String("windowTitle")) {
        return QStringLiteral("windowTitleKey");
    }
    return QStringLiteral("textKey");
}

TEST(CaptionKeys, EveryWordOfTheInterfaceFilesNamesAKeyOfEveryTable) {
    static const QRegularExpression letters(QStringLiteral("\\p{L}"));
    for (const char* ui : kInterfaceFiles) {
        const QString path = QStringLiteral(LUMIVO_TEST_RESOURCES "/%1.ui").arg(QLatin1String(ui));
        for (const UiWidget& w : readInterfaceFile(path)) {
            SCOPED_TRACE(std::string(ui) + " " + w.name.toStdString());
            for (const auto& [property, text] : w.texts) {
                // The product's own name is not translated.
                if (!text.contains(letters) || text == QLatin1String("Lumivo")) {
                    continue;
                }
                EXPECT_TRUE(w.keys.count(keyPropertyFor(property)))
                    << property.toStdString() << " \"" << text.toStdString() << "\" has no key";
            }
            for (const auto& [property, key] : w.keys) {
                for (const char* language : kLanguages) {
                    const LocalizedStrings table(stringsDir(), language);
                    ASSERT_TRUE(table.loadLanguageDict()) << language;
                    EXPECT_NE(table.getLocalizedStringForKey(key.toStdString()),
                              LocalizedStrings::kMissingText)
                        << key.toStdString() << " missing in " << language;
                }
            }
        }
    }
}

// Every key of the English table, read straight from the file.
std::vector<std::string> englishKeys() {
    QFile file(QString::fromStdString((stringsDir() / "BS_en.plist").string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<std::string> keys;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("key")) {
            keys.push_back(xml.readElementText().toStdString());
        }
    }
    return keys;
}

TEST(CaptionKeys, OtherLanguagesHoldEveryKeyAndNoUntranslatedEnglish) {
    const LocalizedStrings english(stringsDir(), "en");
    const std::vector<std::string> keys = englishKeys();
    ASSERT_GT(keys.size(), 50U);
    for (const char* language : {"de", "fr", "es", "pt"}) {
        const LocalizedStrings table(stringsDir(), language);
        ASSERT_EQ(table.stringFilePath().filename(), "BS_" + std::string(language) + ".plist");
        const std::set<std::string>& same = kSameAsEnglish.at(language);
        for (const std::string& key : keys) {
            const std::string text = table.getLocalizedStringForKey(key);
            ASSERT_NE(text, LocalizedStrings::kMissingText) << key << " missing in " << language;
            if (same.count(key)) {
                continue;
            }
            EXPECT_NE(text, english.getLocalizedStringForKey(key))
                << key << " is English in " << language;
        }
    }
}

TEST(CaptionKeys, EnglishSpellsColourOneWay) {
    const LocalizedStrings english(stringsDir(), "en");
    for (const std::string& key : englishKeys()) {
        const QString text = QString::fromStdString(english.getLocalizedStringForKey(key));
        EXPECT_FALSE(text.contains(QLatin1String("colour"), Qt::CaseInsensitive)) << key;
        EXPECT_FALSE(text.contains(QLatin1String("favour"), Qt::CaseInsensitive)) << key;
    }
}

TEST(CaptionKeys, ApplySetsTextsToolTipsAndTitlesByKey) {
    QWidget window;
    window.setProperty(kWindowTitleKeyProperty, QStringLiteral("TITLE"));
    auto* label = new QLabel(QStringLiteral("English"), &window);
    label->setProperty(kTextKeyProperty, QStringLiteral("LABEL"));
    auto* button = new QPushButton(&window);
    button->setProperty(kTextKeyProperty, QStringLiteral("BUTTON"));
    button->setProperty(kToolTipKeyProperty, QStringLiteral("TIP"));
    auto* box = new QGroupBox(&window);
    box->setProperty(kTextKeyProperty, QStringLiteral("BOX"));
    auto* plain = new QLabel(QStringLiteral("stays"), &window);

    applyCaptionKeys(&window, [](const QString& key) { return QStringLiteral("<%1>").arg(key); });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("<TITLE>"));
    EXPECT_EQ(label->text(), QStringLiteral("<LABEL>"));
    EXPECT_EQ(button->text(), QStringLiteral("<BUTTON>"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("<TIP>"));
    EXPECT_EQ(box->title(), QStringLiteral("<BOX>"));
    EXPECT_EQ(plain->text(), QStringLiteral("stays"));
}

} // namespace
} // namespace lumivo
