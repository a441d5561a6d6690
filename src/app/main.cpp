// SPDX-License-Identifier: Apache-2.0
// The window program: start-up, the message loop, exit.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop_identity.h"
#include "app/main_window.h"
#include "app/start_options.h"
#include "http/cookie_store.h"
#include "automation/component_library.h"
#include "text/code_page.h"
#include "process/runtime_error.h"
#include "process/standard_streams.h"
#include "site/cookie_jar.h"

namespace {

using namespace kestrane;

bool g_windowUp = false;

// Until the window exists, a fatal message from the window system (no
// display, no platform plugin) means the window cannot be created.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg && !g_windowUp) StopWithRuntimeError(std::nullopt, Text::FromUtf8("载入启动窗口失败"));
}

void ShowRuntimeErrorBox(const Text& title, const Text& text) {
    if (!g_windowUp) {
        std::fprintf(stderr, "%s\n%s", AnsiToUtf8(title).c_str(), AnsiToUtf8(text).c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    // Answered before Qt starts, so they work without a display.
    switch (ReadStartRequest(argc, argv)) {
        case StartRequest::kPrintVersion:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case StartRequest::kPrintHelp:
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        case StartRequest::kOpenWindow:
            break;
    }

    // The user's sign-in: a file named on the command line must be usable;
    // the one in the config folder is used when it is there.
    std::optional<CookieJar> signIn;
    const std::optional<std::string> named = CookiesFileOption(argc, argv);
    const std::string cookiesFile = named ? *named : DefaultCookiesFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!cookiesFile.empty() && (named || ::access(cookiesFile.c_str(), F_OK) == 0)) {
        CookieFileLoad load = LoadCookieFile(cookiesFile);
        if (!load.jar) {
            std::fprintf(stderr, "kestrane: %s: %s\n", cookiesFile.c_str(), load.problem.c_str());
            if (named) return 2;
        } else if (load.othersCanRead) {
            std::fprintf(stderr, "kestrane: %s: other users of this machine can read your sign-in: chmod 600 it\n",
                         cookiesFile.c_str());
        }
        signIn = std::move(load.jar);
    }

    qInstallMessageHandler(&OnQtMessage);
    SetRuntimeErrorPresenter(&ShowRuntimeErrorBox);
    // X11 and Wayland shells match the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(ApplicationId());
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    InstallQtChineseTranslations();
    InitializeComponentLibrary();

    GlobalCookieStore = std::make_unique<CookieStore>();
    RegisterExitStep([] { GlobalCookieStore.reset(); });

    QtDesktopServices desktop;
    auto window = std::make_unique<MainWindow>(desktop);
    if (signIn) window->UseSignIn(&*signIn);
    window->ShowAtHome();
    g_windowUp = true;
    // For the start-up benchmark: leave as soon as the window is up.
    if (qEnvironmentVariableIsSet("KESTRANE_QUIT_WHEN_SHOWN")) QTimer::singleShot(0, &app, &QApplication::quit);

    QApplication::exec();
    window.reset();
    RunExitSteps();
    return 0;
}
