#pragma once

#include "workspace/modes.h"

#include <QCoro/QCoroTask>

namespace tavrin {

class MyHomePageState;
class PlatformServices;

// Composing the prompt file from the request and the ticked files, and the choices that
// shape it.
class GenerateOperations
{
public:
    GenerateOperations(MyHomePageState& state, PlatformServices& platform);

    QCoro::Task<> generateAndSavePrompt();
    // Each of these stores the settings after the change.
    void chooseSendMode(SendMode mode);
    void chooseGenerationMode(CodeGenerationMode mode);
    void showSkippedFiles();

private:
    // The message after a generation: how many files went in whole, how many were skipped.
    void reportInclusion(bool noFiles);

    MyHomePageState& m_state;
    PlatformServices& m_platform;
};

} // namespace tavrin
