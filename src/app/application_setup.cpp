#include "app/application_setup.h"

#include "app/theme.h"
#include "build_settings.h"

#include <QApplication>
#include <QIcon>

namespace tavrin {

void setUpApplication(QApplication& app)
{
    // The settings location is named after this, so it stays plain ASCII and unchanged.
    QApplication::setApplicationName(u"Tavrin"_qs);
    QApplication::setApplicationVersion(QLatin1StringView(build::version));
    // The installed desktop entry and icon carry this name: a desktop matches the window to
    // its launcher by it, and the task bar shows the icon once the package put it in place.
    QApplication::setDesktopFileName(u"org.tavrin.Tavrin"_qs);
    QApplication::setWindowIcon(QIcon::fromTheme(u"org.tavrin.Tavrin"_qs));
    theme::apply(app);
}

QString applicationTitle()
{
    return u"代码Tavrin"_qs;
}

} // namespace tavrin
