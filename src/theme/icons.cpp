/*
 * Turns icon names into square pixmaps painted from the outlines of a font held in the resources.
 * A name becomes a code point through the table built from Glyphs, and both the engine behind a
 * QIcon and Icons::pixmap end in drawGlyph, which keeps its results in QPixmapCache. The engine
 * asks its tint for a colour at each drawing, so a changed colour simply leads to another cache
 * key. IconLabel holds a finished pixmap instead and has to fetch a new one when the style or
 * palette changes.
 */
#include "theme/icons.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRawFont>

using namespace Qt::StringLiterals;

namespace {

struct Glyph
{
    const char *name;
    char32_t codepoint;
};

// Made at build time from the font's list: the names written as "..."_icon under src/.
constexpr Glyph Glyphs[] = {
#include "icon_codepoints.inc"
};

const QByteArray &fontData()
{
    // The font is read once, on first use. If it cannot be opened the empty array stays for the
    // rest of the run, and icons come out transparent.
    static const QByteArray data = [] {
        QFile file(Icons::FontResource);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

// The glyph filling a square of `side` device pixels; the em square of the font is that square.
QPixmap drawGlyph(char32_t codepoint, int side, const QColor &color)
{
    // The device pixel ratio is not in the key because `side` already counts device pixels.
    // Callers set the ratio on their own copy, which detaches from the cached pixmap.
    const QString key = u"quorvel-icon:%1:%2:%3"_s.arg(uint(codepoint)).arg(side).arg(color.rgba(), 0, 16);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = QPixmap(side, side);
    pm.fill(Qt::transparent);
    const QRawFont font(fontData(), side, QFont::PreferNoHinting);
    const QList<quint32> glyphs =
        font.isValid() && codepoint ? font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1)) : QList<quint32>();
    // Glyph index 0 is the font's "missing" glyph. With it, with code point 0 or with an invalid
    // font, the pixmap stays transparent, and is cached like the rest.
    if (glyphs.size() == 1 && glyphs.first() != 0) {
        const qreal advance = font.advancesForGlyphIndexes(glyphs).value(0).x();
        // The path's origin lies on the baseline, so half the spare height is added to the ascent:
        // side 24, ascent 20 and descent 6 give (24 - 26) / 2 + 20 = 19.
        const QPointF origin((side - advance) / 2, (side - font.ascent() - font.descent()) / 2 + font.ascent());
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(font.pathForGlyph(glyphs.first()).translated(origin), color);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(IconName name, int size, IconTint tint)
        : name_(name.name), codepoint_(Icons::codepoint(name.name)), size_(size), tint_(tint)
    {
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(qMin(size.width(), size.height()), size_);
        return {side, side};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels. The pixmap has that size, so that QIcon keeps the ratio right.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // An icon of size 20 at scale 1.5 is drawn 30 pixels wide. Asked for 48 x 40, it is placed
        // at (9, 5) in a transparent frame; asked for 24 x 24, it shrinks to 24.
        const int side = qMin(qMin(size.width(), size.height()), qRound(size_ * scale));
        QColor color = tint_.color();
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        const QPixmap glyph = drawGlyph(codepoint_, side, color);
        if (glyph.size() == size)
            return glyph;
        QPixmap framed(size);
        framed.fill(Qt::transparent);
        QPainter p(&framed);
        p.drawPixmap((size.width() - side) / 2, (size.height() - side) / 2, glyph);
        return framed;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical pixels. It is scaled up for drawing, and setting the ratio
        // on the pixmap brings it back to the rectangle's size on screen.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = scaledPixmap(rect.size() * dpr, mode, state, dpr);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect.topLeft(), pm);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
    QString iconName() override { return name_; }
    bool isNull() override { return codepoint_ == 0; }
    QString key() const override { return u"QuorvelGlyph"_s; }
    QIconEngine *clone() const override { return new GlyphIconEngine(*this); }

private:
    QString name_;
    char32_t codepoint_;
    int size_;
    IconTint tint_;
};

} // namespace

namespace Icons {

QIcon icon(IconName name, int size, IconTint tint)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(name, size, tint));
}

QPixmap pixmap(IconName name, int size, const QColor &color, qreal dpr)
{
    if (dpr <= 0)
        dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm = drawGlyph(codepoint(name.name), qRound(size * dpr), color);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

char32_t codepoint(QLatin1StringView name)
{
    // The keys are views into the names of Glyphs, which last as long as the program, so no text
    // is copied.
    static const QHash<QLatin1StringView, char32_t> table = [] {
        QHash<QLatin1StringView, char32_t> t;
        for (const Glyph &g : Glyphs)
            t.insert(QLatin1StringView(g.name), g.codepoint);
        return t;
    }();
    return table.value(name, 0);
}

QList<QLatin1StringView> names()
{
    QList<QLatin1StringView> list;
    for (const Glyph &g : Glyphs)
        list.append(QLatin1StringView(g.name));
    return list;
}

} // namespace Icons

IconLabel::IconLabel(const QIcon &icon, int size, QWidget *parent) : QLabel(parent), icon_(icon), size_(size)
{
    refresh();
}

void IconLabel::setIcon(const QIcon &icon)
{
    icon_ = icon;
    refresh();
}

void IconLabel::changeEvent(QEvent *event)
{
    // The base class handles the event first, so the label has taken on the new style or palette
    // before the icon is drawn again.
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void IconLabel::refresh()
{
    setPixmap(icon_.pixmap(QSize(size_, size_), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
}
