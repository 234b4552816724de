#pragma once

#include <QString>
#include <QUrl>
#include <chrono>

namespace tavrin {

// Where the login and image services are, and how long the program waits for them.
struct AccountEndpoints
{
    QUrl loginService;
    QUrl imageUploadServer;
    std::chrono::milliseconds loginLimit{15000};
    std::chrono::milliseconds uploadHeadLimit{60000};
    QString extraCaFile; // a CA to trust besides the system's, for a local try-out build
    static AccountEndpoints fromBuildSettings();
};

} // namespace tavrin
