#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tavrin {

// Keeps Tab moving through the panels as they are seen: each panel from top to bottom and,
// on one line, from left to right, one panel after the other. Widgets are made in whatever
// order their code needs (some only when a thumbnail or a dialog appears), so the order is
// taken from where they stand, again after every change of the layout.
class ScreenTabOrder : public QObject
{
    Q_OBJECT
public:
    // `panels` in the order Tab visits them; the object lives as long as the first panel.
    explicit ScreenTabOrder(const QList<QWidget*>& panels);

    // The widgets that Tab reaches in `panel` now, in the order of the screen.
    static QList<QWidget*> onScreen(QWidget* panel);

    // Puts the focus chain in the order of the screen now.
    void apply();
    // The same once the layouts asked for so far have placed their widgets.
    void applySoon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> m_panels;
    bool m_pending = false;
};

} // namespace tavrin
