#include "app/application_setup.h"

#include "app/theme.h"

#include <QApplication>

namespace tavrin {

void setUpApplication(QApplication& app)
{
    // The settings location is named after this, so it stays plain ASCII and unchanged.
    QApplication::setApplicationName(u"Tavrin"_qs);
    QApplication::setApplicationVersion(u"0.1.317"_qs);
    theme::apply(app);
}

QString applicationTitle()
{
    return u"代码Tavrin"_qs;
}

} // namespace tavrin
