// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program's one window, built in Qt from the layout table. Controls hold
// ANSI (GBK) Text as far as the rest of the program can tell: the window
// converts at its edge.

#include <QWidget>

#include <array>
#include <memory>

#include "window/control_table.h"
#include "app/input_hold.h"
#include "app/parse_worker.h"
#include "window/window_handlers.h"
#include "resolve/window_surface.h"

namespace kestrane {

class QtDesktopServices : public DesktopServices {
public:
    void PutOnClipboard(const Text& text) override;
    void ShowInformation(const Text& title, const Text& text) override;
};

class MainWindow : public QWidget, public WindowSurface {
public:
    // Creates every control in table order and runs OnMainWindowCreated.
    explicit MainWindow(DesktopServices& desktop);
    // Stops a parse under way first.
    ~MainWindow() override;

    // Shows the window at its place with the client size of the layout.
    void ShowAtHome();

    QWidget* Widget(Control id) const { return m_widgets[static_cast<std::size_t>(id)]; }

    // Every parse from now on asks for links with the user's sign-in;
    // `cookies` must outlive the window.
    void UseSignIn(const CookieJar* cookies) { m_worker.UseSignIn(cookies); }

    // True while a parse runs; its input waits until it has ended.
    bool IsParsing() const { return m_worker.Running(); }

    Text GetText(Control box) override;
    void SetText(Control box, const Text& text) override;
    Text GetCaption(Control control) override;
    void SetCaption(Control control, const Text& caption) override;
    int GetChecked(Control radio) override;
    void SetChecked(Control radio, int checked) override;

protected:
    // Closing during a parse ends its transfers; the window goes at once and
    // the program as soon as the parse has made its last writes.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateControl(const ControlLayout& entry);
    // The parse button: OnParseClicked on the worker thread, input held meanwhile.
    void StartParse();
    void ParseEnded(const ShareParse& parse);
    // Up in the empty share box brings the last parsed address back.
    void RecallLastShare();
    // Tab order from top to bottom; the keyboard focus starts in the share box.
    void SetUpKeyboard();

    DesktopServices& m_desktop;
    std::array<QWidget*, kControlCount> m_widgets{};
    InputHold m_inputHold{*this};
    ParseWorker m_worker{*this};
    Text m_lastShare;
    bool m_closeWhenParsed = false;
};

// Converts between the program's Text and Qt's strings.
QString ToQString(const Text& text);
Text FromQString(const QString& text);

}  // namespace kestrane
