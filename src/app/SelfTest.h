#pragma once

class QGuiApplication;

// `sanvira --self-test`: loads the whole interface offscreen with throw-away stores (every page,
// both layouts of the workspace, every section, every dialog and sheet) and fails on any QML
// warning. Answers the process exit code.
int runSelfTest(QGuiApplication& app);
