#pragma once

#include <QString>

class QApplication;

namespace tavrin {

// The program's names and version as the platform sees them, and the theme. main() and the
// tests that look at the window as the platform shows it set the application up alike.
void setUpApplication(QApplication& app);

// The name the platform shows for the application. It is deliberately not Qt's display
// name: Qt appends that to the native title of every window, and the window's title
// ("Tavrin v0.1.317") must stand alone in the task bar.
QString applicationTitle();

} // namespace tavrin
