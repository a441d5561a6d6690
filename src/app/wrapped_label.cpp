// SPDX-License-Identifier: Apache-2.0
#include "app/wrapped_label.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace kestrane {

// Wraps at word boundaries, or inside a word too long for the width, so no line is wider than
// `width`; every line gets that same width.
qreal LayOutWrappedLines(QTextLayout& layout, qreal width, qreal height) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(width);
    layout.endLayout();

    const int lines = layout.lineCount();
    // With no text there are no lines, so nothing is positioned and the pitch is 0.
    if (lines == 0) return 0;
    // A line's height comes from the fonts its glyphs were found in: Chinese
    // text falls back to a CJK font taller than the window's own.
    qreal natural = 0, glyphs = 0;
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        natural = std::max(natural, line.height());
        glyphs = std::max(glyphs, line.ascent() + line.descent());
    }
    // pixelSize() is -1 for a font sized in points, so the tallest glyph height then stands in as
    // the floor for the pitch.
    const qreal em = layout.font().pixelSize() > 0 ? layout.font().pixelSize() : glyphs;
    qreal pitch = natural;
    // Worked case: three lines, natural 17, glyphs 16, height 40 give 2×17+16 = 50 > 40, so pitch
    // = max((40-16)/2, min(12, 17)) = 12.
    if (lines > 1 && (lines - 1) * natural + glyphs > height) {
        pitch = std::max((height - glyphs) / (lines - 1), std::min(em, natural));
    }
    // With that pitch the block is 2×12+16 = 40 and y starts at 0; when even the closest pitch
    // overflows, y is held at 0 so the first line is never cut at the top.
    qreal y = std::max<qreal>(0, (height - ((lines - 1) * pitch + glyphs)) / 2);
    for (int i = 0; i < lines; ++i, y += pitch) layout.lineAt(i).setPosition(QPointF(0, y));
    return pitch;
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

void WrappedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = contentsRect();
    QTextLayout layout(text(), font(), this);
    LayOutWrappedLines(layout, box.width(), box.height());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, box.topLeft());
}

}  // namespace kestrane
