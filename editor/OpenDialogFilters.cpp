#include "editor/OpenDialogFilters.h"

#include "imagefiles/PhotoFormats.h"

namespace lumivo {

namespace {

// The title a family is known by; camera RAW is a word of the user's language.
QString familyTitle(std::string_view name,
                    const std::function<QString(const char* key)>& localized) {
    struct Title {
        std::string_view name;
        const char* title;
    };
    static constexpr Title kTitles[] = {
        {"jpeg", "JPEG"},      {"png", "PNG"},     {"tiff", "TIFF"}, {"webp", "WebP"},
        {"heif", "HEIF/AVIF"}, {"jxl", "JPEG XL"}, {"bmp", "BMP"},   {"gif", "GIF"},
    };
    if (name == "raw") {
        return localized("CAMERA_RAW");
    }
    for (const Title& t : kTitles) {
        if (t.name == name) {
            return QString::fromLatin1(t.title);
        }
    }
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper();
}

QString filter(const QString& title, const QStringList& patterns) {
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

QStringList openDialogNameFilters(const std::function<QString(const char* key)>& localized) {
    QStringList all;
    for (const std::string& pattern : readableImageNamePatterns()) {
        all << QString::fromStdString(pattern);
    }
    QStringList filters{filter(localized("ALL_PHOTOS"), all)};
    for (const PhotoFormat& format : photoFormats()) {
        QStringList patterns;
        for (std::string_view extension : format.extensions) {
            if (extension.empty()) {
                continue;
            }
            const QString lower =
                QString::fromLatin1(extension.data(), qsizetype(extension.size()));
            patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
        }
        filters << filter(familyTitle(format.name, localized), patterns);
    }
    filters << filter(localized("ALL_FILES"), {QStringLiteral("*")});
    return filters;
}

} // namespace lumivo
