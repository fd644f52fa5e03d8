#include "editor/EditorText.h"

#include <charconv>
#include <string>

namespace lumivo {

QString zoomLabelText(const QString& zoomWord, float factor) {
    return QString::asprintf("%s: %.0f %%", zoomWord.toUtf8().constData(), double(factor) * 100.0);
}

QString localDecimalText(const std::string& cLocaleNumber, const QLocale& locale) {
    QString text = QString::fromStdString(cLocaleNumber);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

QString fileSizeText(std::uint64_t bytes) {
    const double b = double(bytes);
    if (b < 1000000.0) {
        return QString::asprintf("%.0f KB", b / 1000.0);
    }
    return QString::asprintf("%.2f MB", b / 1000000.0);
}

QString fileSizeText(const std::string& decimalBytes) {
    std::uint64_t bytes = 0;
    const char* first = decimalBytes.data();
    std::from_chars(first, first + decimalBytes.size(), bytes);
    return fileSizeText(bytes);
}

QString fileInfoLine(const QString& fileName, const QString& sizeText, std::int64_t width,
                     std::int64_t height) {
    const QString dimensions = QStringLiteral("%1 x %2").arg(width).arg(height);
    return QStringLiteral("%1  %2  |  %3 ").arg(fileName, sizeText, dimensions);
}

} // namespace lumivo
