// Texts the editor writes into its labels: the zoom label and the file
// information line. Plain functions so that their rules can be tested alone.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

namespace lumivo {

// "<zoomWord>: <factor*100 rounded> %", e.g. "Zoom: 100 %".
QString zoomLabelText(const QString& zoomWord, float factor);

// A number written in the C locale ("82.80") as the user's language writes it
// ("82,80" in German): the decimal point becomes the locale's separator.
QString localDecimalText(const std::string& cLocaleNumber, const QLocale& locale = QLocale());

// A file size in bytes as the information line shows it: below one million
// bytes "%.0f KB" of bytes/1000, otherwise "%.2f MB" of bytes/1000000.
QString fileSizeText(std::uint64_t bytes);

// The size text of a record's decimal byte count; text that is not a number reads as 0.
QString fileSizeText(const std::string& decimalBytes);

// "<name>  <size>  |  <width> x <height> ".
QString fileInfoLine(const QString& fileName, const QString& sizeText, std::int64_t width,
                     std::int64_t height);

} // namespace lumivo
