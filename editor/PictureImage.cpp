#include "editor/PictureImage.h"

namespace lumivo {

QImage toQImage(const Picture& picture) {
    const cv::Mat& m = picture.pixels();
    if (m.empty()) {
        return {};
    }
    const QImage view(m.data, m.cols, m.rows, int(m.step), QImage::Format_RGBA8888_Premultiplied);
    // The raster paint engine's own format: showing it needs no further conversion.
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PictureRef fromQImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    cv::Mat view(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                 size_t(rgba.bytesPerLine()));
    return makePicture(view.clone());
}

PictureRef pictureView(const PictureRef& picture) {
    if (!picture) {
        return nullptr;
    }
    return std::make_shared<Picture>(picture->pixels(), picture->size());
}

} // namespace lumivo
