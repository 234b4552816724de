/*
 * Shows the state's screenshots as square thumbnails next to an add button. The state's changed
 * signal runs ScreenshotStrip::redraw(), which updates the button and hands on to the inner box;
 * the box rebuilds its tiles when the state's list differs from the one it drew last. The add and
 * remove buttons just call the state, and their effect comes back through that list. Pictures are
 * made by thumbnail() and cached by path, so a rebuild decodes new paths alone.
 */
#include "account/screenshot_strip.h"

#include "panels/panel_icons.h"
#include "workspace/my_home_page_state.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
constexpr int thumbnailSide = 60;
// heightForWidth() and layoutTiles() both work with these two sizes and must agree on where a line
// wraps.
constexpr int spacing = 6;

QIcon removeIcon()
{
    return QIcon(icons::drawnPixmap(16, [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.drawEllipse(QRectF(0, 0, 16, 16));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
    }));
}

QIcon addPhotoIcon()
{
    return QIcon(icons::drawnPixmap(18, [](QPainter& painter) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawRoundedRect(QRectF(1.5, 4.5, 12, 10), 1.5, 1.5);
        painter.drawEllipse(QRectF(5, 7.5, 5, 5));
        painter.drawLine(QPointF(15, 1), QPointF(15, 7));
        painter.drawLine(QPointF(12, 4), QPointF(18, 4));
    }));
}
} // namespace

QPixmap ScreenshotStrip::thumbnail(const QString& path, int side, qreal devicePixelRatio)
{
    // The picture is built in device pixels: a side of 60 at a ratio of 1.5 gives 90.
    const int pixels = qRound(side * devicePixelRatio);
    QImageReader reader(path);
    // Applies the orientation stored in the image, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    QImage image;
    if (reader.canRead()) {
        // Decode no more than the square needs: scale so the shorter side fills it. The PNG
        // reader turns a one-bit image black when it scales it, so such an image is read whole
        // and scaled here.
        const QSize full = reader.size();
        const bool oneBit
            = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
        const bool known = full.isValid() && full.width() > 0 && full.height() > 0;
        // Expanding makes the shorter side match the square and lets the longer one stick out: 400
        // x 200 for 60 pixels becomes 120 x 60.
        const QSize wanted = known ? full.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding) : QSize();
        if (known && !oneBit)
            reader.setScaledSize(wanted);
        image = reader.read();
        // Pixels of 32 bits can hold the greys that smooth scaling mixes from black and white.
        // `wanted` already has the right proportions, so the ratio is not worked out again.
        if (known && oneBit && !image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QPixmap tile(pixels, pixels);
    // A new pixmap has undefined content, and the corners outside the rounded clip are not painted
    // later.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, pixels, pixels), 4 * devicePixelRatio, 4 * devicePixelRatio);
    painter.setClipPath(rounded);
    // An image that cannot be read still gets a tile, a red one with an exclamation mark, so its
    // entry stays visible and can be removed.
    if (image.isNull()) {
        painter.fillRect(tile.rect(), QColor(0xFF, 0xCD, 0xD2)); // red 100
        painter.setPen(QPen(QColor(0xD3, 0x2F, 0x2F), 2 * devicePixelRatio));
        // At 60 pixels the circle spans 18 to 42, the stroke runs from 22.8 to 32.4 and the dot
        // sits at 37.2.
        const QRectF mark(pixels * 0.3, pixels * 0.3, pixels * 0.4, pixels * 0.4);
        painter.drawEllipse(mark);
        painter.drawLine(QPointF(mark.center().x(), mark.top() + mark.height() * 0.2),
                         QPointF(mark.center().x(), mark.center().y() + mark.height() * 0.1));
        painter.drawPoint(QPointF(mark.center().x(), mark.bottom() - mark.height() * 0.2));
    } else {
        // Cuts the middle out of the longer side: for 120 x 60 and 60 pixels the cut starts at x =
        // 30, y = 0. It is measured on the image itself and not on `wanted`, because the
        // orientation step may have swapped width and height.
        const QRect source((image.width() - pixels) / 2, (image.height() - pixels) / 2, pixels, pixels);
        painter.drawImage(QRect(0, 0, pixels, pixels), image, source);
    }
    painter.end();
    // Set last, because a painter on a pixmap with a ratio scales its coordinates, and those above
    // are already multiplied by it.
    tile.setDevicePixelRatio(devicePixelRatio);
    return tile;
}

// Lays its thumbnails out left to right, wrapping onto further lines.
class ScreenshotStrip::ThumbnailBox : public QWidget
{
public:
    ThumbnailBox(MyHomePageState& state, QWidget* parent)
        : QWidget(parent)
        , m_state(state)
        , m_empty(new QLabel(u"暂无截图"_qs, this))
    {
        setObjectName(u"thumbnailBox"_qs);
        setMinimumHeight(thumbnailSide);
        m_empty->setObjectName(u"noScreenshotsLabel"_qs);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setStyleSheet(u"color: #9E9E9E;"_qs);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void redraw()
    {
        const QStringList& paths = m_state.screenshotPaths;
        // Rebuild only when the list changed; a thumbnail keeps its decoded image.
        if (paths != m_shown) {
            qDeleteAll(m_tiles);
            m_tiles.clear();
            for (const QString& path : paths)
                m_tiles.append(makeTile(path));
            m_shown = paths;
            // Runs after the tiles are made, so paths that stay keep their pictures. A path that
            // left the list loses its own and is decoded again if it returns.
            for (auto it = m_cache.begin(); it != m_cache.end();)
                it = paths.contains(it.key()) ? std::next(it) : m_cache.erase(it);
        }
        // Done on every call, because isGenerating can change while the list stays the same.
        for (QWidget* tile : std::as_const(m_tiles)) {
            if (auto* remove = tile->findChild<QToolButton*>())
                remove->setEnabled(!m_state.isGenerating);
        }
        m_empty->setVisible(paths.isEmpty());
        // New tiles all start at the same corner, and a resize event need not follow, so they are
        // placed here.
        layoutTiles();
        // Makes the surrounding layout ask for the height again, since the number of lines may
        // have changed.
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // A line of thumbnails is always kept free, so the first screenshot moves nothing below
    // the box. Only in a panel too narrow for all five do further lines take more room.
    int heightForWidth(int width) const override
    {
        // The last tile of a line has no gap after it, hence the added spacing: 324 gives 330 / 66
        // = 5 tiles, 323 gives 4. The lower bound of one avoids a division by zero in a very
        // narrow box.
        const int perLine = qMax(1, (width + spacing) / (thumbnailSide + spacing));
        // Rounds up: 5 tiles at 4 per line give 8 / 4 = 2 lines, which is a height of 126.
        const int lines = qMax(1, (int(m_tiles.size()) + perLine - 1) / perLine);
        return lines * thumbnailSide + (lines - 1) * spacing;
    }
    QSize sizeHint() const override { return {thumbnailSide * 3, heightForWidth(thumbnailSide * 3)}; }

protected:
    void resizeEvent(QResizeEvent*) override { layoutTiles(); }

private:
    QWidget* makeTile(const QString& path)
    {
        auto* tile = new QLabel(this);
        tile->setObjectName(u"screenshotThumbnail"_qs);
        tile->setFixedSize(thumbnailSide, thumbnailSide);
        tile->setToolTip(path);
        auto cached = m_cache.find(path);
        // The path alone is the key, so a file is decoded once for as long as it stays on the
        // list.
        if (cached == m_cache.end())
            cached = m_cache.insert(path, ScreenshotStrip::thumbnail(path, thumbnailSide, devicePixelRatioF()));
        tile->setPixmap(*cached);
        tile->setProperty("screenshotPath", path);

        auto* remove = new QToolButton(tile);
        remove->setObjectName(u"removeScreenshotButton"_qs);
        remove->setToolTip(u"移除截图"_qs);
        remove->setIcon(removeIcon());
        remove->setIconSize(QSize(16, 16));
        remove->setAutoRaise(true);
        remove->setStyleSheet(u"QToolButton { border: none; background: transparent; padding: 0; }"_qs);
        remove->setFixedSize(16, 16);
        // Puts the 16-pixel button at x = 42, which leaves 2 pixels free at the right and at the
        // top.
        remove->move(thumbnailSide - 18, 2);
        // The path is captured by value, since the reference passed to makeTile() need not outlive
        // this call.
        QObject::connect(remove, &QToolButton::clicked, this, [this, path] { m_state._removeScreenshot(path); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        return tile;
    }

    void layoutTiles()
    {
        m_empty->setGeometry(rect());
        int x = 0;
        int y = 0;
        for (QWidget* tile : std::as_const(m_tiles)) {
            // The fifth tile starts at 264 and still fits a width of 324, just as heightForWidth()
            // counts. Without the test for x > 0, a box narrower than one tile would leave its
            // first line empty.
            if (x > 0 && x + thumbnailSide > width()) {
                x = 0;
                y += thumbnailSide + spacing;
            }
            tile->move(x, y);
            x += thumbnailSide + spacing;
        }
    }

    MyHomePageState& m_state;
    QLabel* m_empty;
    QList<QWidget*> m_tiles;
    // The list the tiles were built from. It starts empty, which matches a box without tiles.
    QStringList m_shown;
    QHash<QString, QPixmap> m_cache;
};

ScreenshotStrip::ScreenshotStrip(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_label(new QLabel(this))
    , m_addButton(new QPushButton(addPhotoIcon(), u"添加截图"_qs, this))
    , m_box(new ThumbnailBox(state, this))
{
    setObjectName(u"screenshotArea"_qs);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_label->setObjectName(u"screenshotLabel"_qs);
    m_label->setText(u"截图说明 (最多 "_qs + QString::number(state.maxScreenshots) + u" 张):");
    column->addWidget(m_label);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    m_addButton->setObjectName(u"addScreenshotButton"_qs);
    line->addWidget(m_addButton, 0, Qt::AlignTop);
    // The stretch gives the box all the width the button leaves over, and with it as many tiles
    // per line as possible.
    line->addWidget(m_box, 1);
    column->addLayout(line);
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_state._addScreenshot(); });
    connect(&state, &MyHomePageState::changed, this, &ScreenshotStrip::redraw);
    // Brings the button and the box to the current state, as the signal reports later changes
    // alone.
    redraw();
}

void ScreenshotStrip::redraw()
{
    // With a limit of 5 the button works up to 4 screenshots, the same bound addScreenshot() tests
    // for itself.
    m_addButton->setEnabled(!m_state.isGenerating && m_state.screenshotPaths.size() < m_state.maxScreenshots);
    m_box->redraw();
}

} // namespace tavrin
