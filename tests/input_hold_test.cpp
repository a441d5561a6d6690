// SPDX-License-Identifier: Apache-2.0
// Input held while a window is busy, handed on afterwards, offscreen. Runs in
// the window tests' program, whose main makes the QApplication.

#include "app/input_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace kestrane {
namespace {

enum class BoxLoop { kItsOwn, kNone };

// A click handed on opens a modal box: the input given after it waits while
// the box is up, whether the box runs a loop of its own (exec) or is only
// shown (open), and reaches the window's box once the box is closed.
TEST(InputHoldTest, InputAfterAClickThatOpensABoxWaitsUntilItCloses) {
    for (const BoxLoop loop : {BoxLoop::kItsOwn, BoxLoop::kNone}) {
        const char* name = loop == BoxLoop::kItsOwn ? "exec" : "open";
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("box"), &window);
        auto* edit = new QLineEdit(&window);
        edit->move(0, 40);
        QMessageBox* box = nullptr;
        QObject::connect(button, &QPushButton::clicked, &window, [&] {
            box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::ApplicationModal);
            QObject::connect(box, &QObject::destroyed, &window, [&] { box = nullptr; });
            if (loop == BoxLoop::kItsOwn) {
                box->exec();
            } else {
                box->open();
            }
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;

        InputHold hold(window);
        hold.Begin();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, "typed");
        EXPECT_EQ(box, nullptr) << name << ": a held click went through";
        hold.End(InputHold::HeldInput::kHandOn);

        // Seen from a timer: a box's own loop runs inside the handing on.
        std::optional<QString> textWhileBoxUp;
        std::function<void()> closeBoxOnceUp = [&] {
            if (box == nullptr || !box->isVisible()) return QTimer::singleShot(0, closeBoxOnceUp);
            QCoreApplication::processEvents();  // whatever is queued behind the click has its turn
            textWhileBoxUp = edit->text();
            box->accept();
        };
        QTimer::singleShot(0, closeBoxOnceUp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return textWhileBoxUp.has_value(); }, 10000)) << name << ": no box";
        EXPECT_EQ(*textWhileBoxUp, QString()) << name << ": typed into the window behind the box";
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == QStringLiteral("typed"); }, 5000))
            << name << ": what was typed after the click was lost: " << edit->text().toStdString();
    }
}

}  // namespace
}  // namespace kestrane
