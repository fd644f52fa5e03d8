// FocusRing: the mark of the control that has the keyboard focus.
//
// The custom-drawn controls (bar buttons, tab buttons, sliders, the rating
// button) draw the same ring as the style sheet gives a focused value field:
// a 2-point blue outline just inside the control.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace lumivo {

// The ring's colour; the style sheet's QLineEdit:focus border has the same.
QColor focusRingColor();

// Draws the ring inside `area` with the given corner radius when `widget` has
// the keyboard focus; nothing otherwise.
void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& area,
                    qreal radius = 4.0);

} // namespace lumivo
