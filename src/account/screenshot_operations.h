#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace tavrin {

class MyHomePageState;
class PlatformServices;

// The screenshots that go with the next prompt: copies of the user's images kept in the
// project's prompt folder.
class ScreenshotOperations
{
public:
    ScreenshotOperations(MyHomePageState& state, PlatformServices& platform);

    QCoro::Task<> addScreenshot();
    QCoro::Task<> removeScreenshot(QString path);

private:
    MyHomePageState& m_state;
    PlatformServices& m_platform;
};

} // namespace tavrin
