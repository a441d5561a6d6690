// SPDX-License-Identifier: Apache-2.0
// The Qt window, offscreen: layout, clipboard presses, the MD5 button, a
// real parse through the button, and the window as a keyboard, a screen
// reader or a Chinese reader meets it.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <optional>

#include <QThread>

#include "app/desktop_identity.h"
#include "window/memory_window.h"
#include "window/parse_command.h"
#include "app/wrapped_label.h"
#include "text/code_page.h"
#include "net/transfer_cancel.h"
#include "loopback/loopback_server.h"
#include "loopback/todays_site.h"
#include "site/cookie_jar.h"
#include "support/free_port.h"
#include "support/recording_window.h"

namespace kestrane {
namespace {

using enum Control;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(desktop);
        window->ShowAtHome();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QGuiApplication::clipboard()->setText(Q("before"));
    }
    QLineEdit* Edit(Control c) { return qobject_cast<QLineEdit*>(window->Widget(c)); }
    QString Caption(Control c) { return ToQString(window->GetCaption(c)); }
    // The parse runs on a worker thread; the window's events go on meanwhile.
    void AwaitParseEnd() { ASSERT_TRUE(QTest::qWaitFor([this] { return !window->IsParsing(); }, 60000)); }
    QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    // Closes the next modal box once it is up, remembering its title and text.
    void CloseNextBox() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return CloseNextBox();
            boxTitle = box->windowTitle();
            boxText = box->text();
            boxIcon = box->icon();
            boxModality = box->windowModality();
            boxCentre = box->geometry().center();
            box->accept();
        });
    }

    QtDesktopServices desktop;
    std::unique_ptr<MainWindow> window;
    QString boxTitle, boxText;
    QMessageBox::Icon boxIcon = QMessageBox::Critical;
    Qt::WindowModality boxModality = Qt::NonModal;
    QPoint boxCentre;
};

TEST_F(MainWindowTest, EveryControlStandsWhereTheLayoutPutsIt) {
    EXPECT_EQ(window->windowTitle(), Q("Kestrane"));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(50, 50));
    // The client area is the layout's whatever frame the window system adds.
    EXPECT_EQ(window->size(), QSize(373, 420));

    int order = 0;
    for (const ControlLayout& entry : ControlTable()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(static_cast<int>(entry.id), order++);
        QWidget* w = window->Widget(entry.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), Q(entry.name));
        EXPECT_EQ(w->geometry(), QRect(entry.left, entry.top, entry.width, entry.height));
        EXPECT_EQ(w->parentWidget(), entry.parent ? window->Widget(*entry.parent) : window.get());
        if (entry.kind == ControlKind::kEditBox) {
            EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr);
        }
    }
    // Creation order shows in the order of the window's own children.
    QList<QWidget*> topLevel;
    for (QObject* child : window->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) topLevel.push_back(w);
    }
    QList<QWidget*> wantTopLevel;
    for (const ControlLayout& entry : ControlTable()) {
        if (!entry.parent) wantTopLevel.push_back(window->Widget(entry.id));
    }
    EXPECT_EQ(topLevel, wantTopLevel);
}

TEST_F(MainWindowTest, StartTextsColoursAndFonts) {
    auto* notice = qobject_cast<QLabel*>(window->Widget(标签11));
    EXPECT_TRUE(notice->text().startsWith(Q("     2013.10.7日发现  百度网盘")));
    EXPECT_TRUE(notice->wordWrap());
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(qobject_cast<QLabel*>(window->Widget(标签10))->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    auto* banner = qobject_cast<QLabel*>(window->Widget(标签2));
    EXPECT_EQ(banner->text(), Q("【本软件仅供学习使用！】"));
    EXPECT_EQ(banner->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(banner->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_TRUE(banner->autoFillBackground());
    EXPECT_TRUE(banner->font().bold());
    EXPECT_EQ(banner->font().pixelSize(), 12);
    EXPECT_TRUE(banner->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(qobject_cast<QGroupBox*>(window->Widget(分组框1))->title(), Q("文件属性"));
    EXPECT_EQ(qobject_cast<QLabel*>(window->Widget(标签7))->text(), Q("大  小："));
    EXPECT_EQ(qobject_cast<QPushButton*>(window->Widget(按钮1))->text(), Q("解析"));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(window->Widget(单选框_百度网盘))->isChecked());
    EXPECT_EQ(window->GetChecked(单选框_百度网盘), 1);
}

TEST_F(MainWindowTest, PressingAnAddressBoxCopiesItsText) {
    window->SetText(编辑框_下载地址2, Text::FromUtf8("http://h/中"));
    QTest::mousePress(Edit(编辑框_下载地址2), Qt::LeftButton);
    EXPECT_EQ(Clipboard(), Q("http://h/中"));
    EXPECT_TRUE(Edit(编辑框_下载地址2)->hasFocus());

    window->SetText(编辑框_下载地址, Text("http://"));
    QTest::mousePress(Edit(编辑框_下载地址), Qt::LeftButton);
    EXPECT_EQ(Clipboard(), Q("http://"));
}

TEST_F(MainWindowTest, PressesThatCopyNothing) {
    QTest::mousePress(Edit(编辑框_下载地址3), Qt::LeftButton);  // empty box
    EXPECT_EQ(Clipboard(), Q("before"));
    EXPECT_TRUE(Edit(编辑框_下载地址3)->hasFocus());
    window->SetText(编辑框_百度, Text("http://share/"));
    QTest::mousePress(Edit(编辑框_百度), Qt::LeftButton);  // not an address box
    EXPECT_EQ(Clipboard(), Q("before"));
    window->SetText(编辑框_下载地址, Text("x"));
    QTest::mousePress(Edit(编辑框_下载地址), Qt::RightButton);
    EXPECT_EQ(Clipboard(), Q("before"));
}

TEST_F(MainWindowTest, CopyMd5CopiesEvenAnEmptyLabelAndSaysSo) {
    CloseNextBox();
    QTest::mouseClick(window->Widget(按钮_复制MD5), Qt::LeftButton);
    EXPECT_EQ(Clipboard(), QString());
    EXPECT_EQ(boxTitle, Q("信息："));
    EXPECT_EQ(boxText, Q("复制成功！"));
    EXPECT_EQ(boxIcon, QMessageBox::NoIcon);
    EXPECT_EQ(boxModality, Qt::ApplicationModal);
    // Centred on the window, not on the screen.
    EXPECT_LE((boxCentre - window->geometry().center()).manhattanLength(), 8);  // the screen centre is far off

    window->SetCaption(标签_MD5, Text("0123456789abcdef0123456789abcdef"));
    CloseNextBox();
    QTest::mouseClick(window->Widget(按钮_复制MD5), Qt::LeftButton);
    EXPECT_EQ(Clipboard(), Q("0123456789abcdef0123456789abcdef"));
}

TEST_F(MainWindowTest, LabelsShowMarkupAsPlainText) {
    window->SetCaption(标签_文件名, Text("<b>x</b>"));
    EXPECT_EQ(qobject_cast<QLabel*>(window->Widget(标签_文件名))->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->GetCaption(标签_文件名), Text("<b>x</b>"));
}

TEST_F(MainWindowTest, TheParseButtonParsesALoopbackPage) {
    loopback::PageServer server;
    server.SetPage("/s/1", R"(;;_dlink="http://127.0.0.9/f?a=1";if)");
    Edit(编辑框_百度)->setText(QString::fromStdString(server.Url("/s/1")));
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    AwaitParseEnd();
    EXPECT_EQ(Edit(编辑框_下载地址)->text(), Q("http://127.0.0.9/f?a=1"));
    EXPECT_EQ(Edit(编辑框_百度)->text(), QString());
    EXPECT_EQ(qobject_cast<QPushButton*>(window->Widget(按钮1))->text(), Q("解析"));
}

TEST_F(MainWindowTest, FocusStartsInTheShareBoxAndTabGoesFromTopToBottom) {
    EXPECT_EQ(QApplication::focusWidget(), window->Widget(编辑框_百度));
    const Control wantOrder[] = {按钮1, 按钮_复制MD5, 编辑框_下载地址, 编辑框_下载地址2, 编辑框_下载地址3,
                                 单选框_百度网盘, 编辑框_百度};
    for (Control want : wantOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window->Widget(want)) << window->Widget(want)->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, EditBoxesAreNamedByTheirCaptions) {
    const struct {
        Control box;
        const char* name;
    } cases[] = {
        {编辑框_百度, "百度网盘_单文件地址"},
        {编辑框_下载地址, "下载地址1"},
        {编辑框_下载地址2, "下载地址2"},
        {编辑框_下载地址3, "下载地址3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Edit(c.box)->accessibleName(), Q(c.name)) << c.name;
}

TEST_F(MainWindowTest, ALongAddressShowsItsBeginning) {
    const std::string address = "http://d.pcs.example/file/" + std::string(200, 'a') + "?fid=42";
    for (Control box : {编辑框_下载地址, 编辑框_下载地址2, 编辑框_下载地址3, 编辑框_百度}) {
        window->SetText(box, Text(address));
        EXPECT_EQ(Edit(box)->cursorPosition(), 0) << Edit(box)->objectName().toStdString();
    }
    // The beginning is what is drawn: the caret, at position 0, stands at the box's left edge.
    EXPECT_LT(Edit(编辑框_下载地址)->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10);
}

// An MD5 (32 hex digits) and a long file name's Latin letters fit their
// labels whatever the desktop's locale: the layout was drawn for a font whose
// Latin letters are half as wide as a Chinese character. Under the C or an
// English locale (as in CI) fontconfig would pick a wider Latin font.
TEST_F(MainWindowTest, AnMd5FitsItsLabelInAnyLocale) {
    window->SetCaption(标签_MD5, Text("0123456789abcdef0123456789abcdef"));
    auto* md5 = qobject_cast<QLabel*>(window->Widget(标签_MD5));
    ASSERT_NE(md5, nullptr);
    EXPECT_LE(md5->fontMetrics().horizontalAdvance(md5->text()), md5->contentsRect().width())
        << md5->font().family().toStdString();
}

// Every line of the green notice lies inside its label, from the top of its
// ascent to the foot of its descent, and together the lines hold the whole
// text. ctest runs this again with QT_SCALE_FACTOR=1.5.
TEST_F(MainWindowTest, TheGreenNoticeShowsAllItsLinesUnclipped) {
    auto* notice = dynamic_cast<WrappedLabel*>(window->Widget(标签11));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->geometry(), QRect(16, 14, 320, 40));
    QTextLayout layout(notice->text(), notice->font(), notice);
    const QRectF box = notice->contentsRect();
    const qreal pitch = LayOutWrappedLines(layout, box.width(), box.height());
    ASSERT_GE(layout.lineCount(), 3);
    EXPECT_GE(pitch, notice->font().pixelSize());
    int shown = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        SCOPED_TRACE(i);
        EXPECT_GE(line.y(), 0);
        EXPECT_LE(line.y() + line.ascent() + line.descent(), box.height());
        EXPECT_LE(line.naturalTextWidth(), box.width());
        EXPECT_EQ(line.textStart(), shown);
        shown += line.textLength();
    }
    EXPECT_EQ(shown, notice->text().size());
}

// The Qt window, noting every write the parse makes and whether each of the
// parse's calls ran on the window's thread.
class RecordingMainWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    Text GetText(Control box) override { return Note(MainWindow::GetText(box)); }
    Text GetCaption(Control control) override { return Note(MainWindow::GetCaption(control)); }
    int GetChecked(Control radio) override { return Note(MainWindow::GetChecked(radio)); }
    void SetText(Control box, const Text& text) override {
        m_writes.push_back({box, AnsiToUtf8(text)});
        Note(0);
        MainWindow::SetText(box, text);
    }
    void SetCaption(Control control, const Text& caption) override {
        m_writes.push_back({control, AnsiToUtf8(caption)});
        Note(0);
        MainWindow::SetCaption(control, caption);
    }
    std::vector<test::WindowWrite> m_writes;
    int m_offThread = 0;

private:
    template <typename T>
    T Note(T value) {
        if (QThread::currentThread() != thread()) ++m_offThread;
        return value;
    }
};

const char kFullPage[] =
    "<script>var a={\\\"path\\\":\\\"/x/filename=%E4%B8%AD%E6%96%87.txt\\\"};"
    "b={\\\"size\\\":\\\"1048576\\\",\\\"md5\\\":\\\"0123456789abcdef0123456789abcdef\\\"};"
    ";;_dlink=\"http://127.0.0.9/file?a=1\";if(x)</script>";

// The worker thread changes where the parse waits, not what it shows: the
// real window receives the very writes, in the very order, that the
// in-memory window receives for the same page, and every call runs on the
// window's thread.
TEST(MainWindowParseTest, TheParseWritesToTheWindowInItsOwnOrderOnTheWindowsThread) {
    loopback::PageServer server;
    server.SetPage("/s/full", kFullPage);
    const Text share(server.Url("/s/full"));

    test::RecordingWindow memory;
    memory.SetText(编辑框_百度, share);
    memory.ForgetWrites();
    OnParseClicked(memory);

    QtDesktopServices desktop;
    RecordingMainWindow window(desktop);
    window.ShowAtHome();
    window.MainWindow::SetText(编辑框_百度, share);
    window.m_writes.clear();
    QTest::mouseClick(window.Widget(按钮1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsParsing(); }, 60000));

    EXPECT_EQ(window.m_writes, memory.Writes());
    EXPECT_GE(window.m_writes.size(), 15u);
    EXPECT_EQ(window.m_offThread, 0);
}

TEST_F(MainWindowTest, InputGivenDuringAParseWaitsUntilItHasEnded) {
    loopback::PageServer server;
    loopback::Reply slow = loopback::HttpReply(200, "OK", kFullPage);
    slow.delay = std::chrono::milliseconds(800);
    server.Set("/s/slow", slow);
    Edit(编辑框_百度)->setText(QString::fromStdString(server.Url("/s/slow")));
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    ASSERT_TRUE(window->IsParsing());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Caption(按钮1) == Q("解析中..."); }, 5000));

    // Typed and clicked under the parse: nothing changes and no second parse starts.
    QTest::keyClicks(Edit(编辑框_百度), "typed");
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    EXPECT_EQ(Edit(编辑框_百度)->text(), QString::fromStdString(server.Url("/s/slow")));
    QTest::qWait(100);  // the window's event loop runs meanwhile
    EXPECT_EQ(Edit(编辑框_百度)->text(), QString::fromStdString(server.Url("/s/slow")));
    EXPECT_TRUE(window->IsParsing());

    // Afterwards the keys land in the emptied box and the click starts the next parse of what they typed.
    AwaitParseEnd();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->IsParsing() || Caption(按钮1) == Q("解析中..."); }, 5000));
    AwaitParseEnd();
    EXPECT_EQ(server.Server().Requests().size(), 1u) << "the second parse of 'typed' fetches nothing";
    EXPECT_EQ(Edit(编辑框_百度)->placeholderText(), Q("不是 http 或 https 地址：typed"));
}

// A held 复制 click opens its box once the parse has ended. What was given
// after the click waits until the box is closed, then reaches the share box it was
// typed into, rather than the window behind the box while it is up.
TEST_F(MainWindowTest, InputHeldBehindACopyClickWaitsForItsBoxToClose) {
    loopback::PageServer server;
    loopback::Reply slow = loopback::HttpReply(200, "OK", kFullPage);
    slow.delay = std::chrono::milliseconds(800);
    server.Set("/s/slow", slow);
    Edit(编辑框_百度)->setText(QString::fromStdString(server.Url("/s/slow")));
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    ASSERT_TRUE(window->IsParsing());

    QTest::mouseClick(window->Widget(按钮_复制MD5), Qt::LeftButton);
    QTest::keyClicks(Edit(编辑框_百度), "typed");
    std::optional<QString> shareWhileBoxUp;
    const std::function<void()> closeBoxOnceUp = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return QTimer::singleShot(0, closeBoxOnceUp);
        shareWhileBoxUp = Edit(编辑框_百度)->text();
        boxText = box->text();
        box->accept();
    };
    QTimer::singleShot(0, closeBoxOnceUp);
    AwaitParseEnd();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shareWhileBoxUp.has_value(); }, 10000)) << "no box came up";
    EXPECT_EQ(boxText, Q("复制成功！"));
    EXPECT_EQ(*shareWhileBoxUp, QString()) << "typed into the window behind the box";
    EXPECT_TRUE(QTest::qWaitFor([this] { return Edit(编辑框_百度)->text() == Q("typed"); }, 5000))
        << "what was typed after the click was lost: " << Edit(编辑框_百度)->text().toStdString();
}

// After a parse the emptied share box says, in grey, what was parsed and why no link came of it.
TEST_F(MainWindowTest, TheEmptiedShareBoxSaysWhatWasParsedAndWhyItGaveNoLink) {
    loopback::PageServer server;
    server.SetPage("/s/link", R"(;;_dlink="http://127.0.0.9/f?a=1";if)");
    server.Set("/s/gone", loopback::HttpReply(404, "Not Found", "<html>gone</html>"));
    server.SetPage("/s/empty", "");
    server.SetPage("/s/hello", "hello");
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/s/1";
    const struct {
        std::string share;
        const char* placeholder;  // "%s" stands for the share address
    } cases[] = {
        {server.Url("/s/link"), "%s"},
        {refused, "无法连接服务器：%s"},
        {server.Url("/s/gone"), "服务器返回 HTTP 404：%s"},
        {server.Url("/s/empty"), "页面为空：%s"},
        {server.Url("/s/hello"), "页面中没有下载链接：%s"},
        {"ftp://127.0.0.1/s/1", "不是 http 或 https 地址：%s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        const QString share = QString::fromStdString(c.share);
        Edit(编辑框_百度)->setText(share);
        QTest::keyClick(Edit(编辑框_百度), Qt::Key_Return);  // Enter presses 解析
        AwaitParseEnd();
        EXPECT_EQ(Edit(编辑框_百度)->text(), QString());
        EXPECT_EQ(Edit(编辑框_百度)->placeholderText(), Q(c.placeholder).replace(Q("%s"), share));
        // Up brings the address back for editing, with the caret at its end.
        QTest::keyClick(Edit(编辑框_百度), Qt::Key_Up);
        EXPECT_EQ(Edit(编辑框_百度)->text(), share);
        EXPECT_EQ(Edit(编辑框_百度)->cursorPosition(), share.size());
    }
}

// A share of today's site fills the four labels with its file's details, and
// the placeholder says why there is no link. Pasted text shows as the
// address in it: its extraction code stays out of sight, while Up brings the
// whole text back for editing.
TEST_F(MainWindowTest, TodaysShareShowsItsDetailsAndNeverItsCode) {
    loopback::TodaysSite site;
    const struct {
        std::string given;
        std::string placeholder;
        bool details;
    } cases[] = {
        {"链接: " + site.ShareUrl("code") + " 提取码: ab12 复制这段内容后打开百度网盘手机App",
         "已读取文件信息，但如今的网盘只向已登录的用户提供下载链接（请把浏览器中网盘的 Cookie 导出到 "
         "~/.config/kestrane/cookies.txt）：" + site.ShareUrl("code"), true},
        {site.ShareUrl("code"), "此分享需要提取码：请在地址后附上“提取码: abcd”：" + site.ShareUrl("code"), false},
        {"链接: " + site.ShareUrl("code") + " 提取码: zz99", "提取码错误：" + site.ShareUrl("code"), false},
        {site.ShareUrl("folder"), "分享中有文件夹或多个文件，只显示第一个文件的信息：" + site.ShareUrl("folder"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Edit(编辑框_百度)->setText(QString::fromStdString(c.given));
        QTest::keyClick(Edit(编辑框_百度), Qt::Key_Return);
        AwaitParseEnd();
        EXPECT_EQ(Edit(编辑框_百度)->placeholderText(), QString::fromStdString(c.placeholder));
        EXPECT_EQ(Edit(编辑框_百度)->toolTip(), QString::fromStdString(c.placeholder));
        EXPECT_EQ(Edit(编辑框_下载地址)->text(), Q("http://"));
        if (c.details) {
            EXPECT_FALSE(Caption(标签_文件名).isEmpty());
            EXPECT_EQ(Caption(标签_大小), Q("1.25MB"));
            EXPECT_EQ(Caption(标签_MD5), Q(loopback::TodaysSite::kFileMd5));
        } else {
            EXPECT_EQ(Caption(标签_文件名), QString());
        }
        QTest::keyClick(Edit(编辑框_百度), Qt::Key_Up);
        EXPECT_EQ(Edit(编辑框_百度)->text(), QString::fromStdString(c.given));
        Edit(编辑框_百度)->clear();
    }
}

// With the user's sign-in the window shows the first file's direct link and
// the two file servers it leads to; no cookie value is shown anywhere.
TEST_F(MainWindowTest, ASignedInParseShowsTheDirectLinkAndItsMirrors) {
    loopback::TodaysSite site;
    const CookieFileLoad load = ReadCookieText(std::string("127.0.0.1\tFALSE\t/\tFALSE\t0\tBDUSS\t") + loopback::TodaysSite::kBduss +
                                               "\n127.0.0.1\tFALSE\t/\tFALSE\t0\tSTOKEN\t" + loopback::TodaysSite::kStoken +
                                               "\n127.0.0.1\tFALSE\t/\tFALSE\t0\tBAIDUID\t" + loopback::TodaysSite::kBaiduid + "\n");
    ASSERT_TRUE(load.jar);
    window->UseSignIn(&*load.jar);
    Edit(编辑框_百度)->setText(QString::fromStdString(site.ShareUrl("mset")));
    QTest::keyClick(Edit(编辑框_百度), Qt::Key_Return);
    AwaitParseEnd();
    window->UseSignIn(nullptr);
    EXPECT_TRUE(Edit(编辑框_下载地址)->text().startsWith(QString::fromStdString(site.Server().Url("/file/"))))
        << Edit(编辑框_下载地址)->text().toStdString();
    EXPECT_TRUE(Edit(编辑框_下载地址2)->text().startsWith(QString::fromStdString(site.FileUrl("/pcs/"))));
    EXPECT_TRUE(Edit(编辑框_下载地址3)->text().startsWith(QString::fromStdString(site.FileUrl("/node/"))));
    EXPECT_EQ(Caption(标签_MD5), Q(loopback::TodaysSite::kFileMd5));
    // A parse that gave a link leaves the address itself as the placeholder.
    EXPECT_EQ(Edit(编辑框_百度)->placeholderText(), QString::fromStdString(site.ShareUrl("mset")));
    for (const Control box : {编辑框_下载地址, 编辑框_下载地址2, 编辑框_下载地址3}) {
        EXPECT_FALSE(Edit(box)->text().contains(Q(loopback::TodaysSite::kBduss)));
    }
    EXPECT_TRUE(site.CookiesAtFileServer().empty());
}

TEST_F(MainWindowTest, UpInAShareBoxThatHoldsTextChangesNothing) {
    Edit(编辑框_百度)->setText(Q("http://typed"));
    Edit(编辑框_百度)->setCursorPosition(4);
    QTest::keyClick(Edit(编辑框_百度), Qt::Key_Up);
    EXPECT_EQ(Edit(编辑框_百度)->text(), Q("http://typed"));
}

// Closing the window while the server never answers: the window goes at
// once, the transfer ends, and what was held is dropped.
TEST_F(MainWindowTest, ClosingDuringAParseEndsItsTransfers) {
    loopback::PageServer server;
    loopback::Reply never;
    never.hang = true;
    server.Set("/s/never", never);
    Edit(编辑框_百度)->setText(QString::fromStdString(server.Url("/s/never")));
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Server().Requests().size() == 1; }, 10000));
    QTest::keyClick(Edit(编辑框_百度), Qt::Key_Return);  // held, then dropped with the window

    window->close();
    EXPECT_FALSE(window->isVisible());
    AwaitParseEnd();
    EXPECT_TRUE(TransfersCancelled());
    AllowTransfers();
    EXPECT_EQ(server.Server().Requests().size(), 1u);
    EXPECT_FALSE(window->isVisible());
}

// Cancelling is process-wide: a parse stopped earlier (by a window closed
// during it) leaves the transfers cancelled, and the next parse lifts that.
TEST_F(MainWindowTest, AParseAfterAStoppedOneRunsItsTransfers) {
    CancelTransfers();
    loopback::PageServer server;
    server.SetPage("/s/1", R"(;;_dlink="http://127.0.0.9/f?a=1";if)");
    Edit(编辑框_百度)->setText(QString::fromStdString(server.Url("/s/1")));
    QTest::mouseClick(window->Widget(按钮1), Qt::LeftButton);
    AwaitParseEnd();
    EXPECT_FALSE(TransfersCancelled());
    EXPECT_EQ(server.Server().Requests().size(), 1u);
    EXPECT_EQ(Edit(编辑框_下载地址)->text(), Q("http://127.0.0.9/f?a=1"));
}

TEST_F(MainWindowTest, QtsOwnStringsSpeakChinese) {
    ASSERT_TRUE(InstallQtChineseTranslations()) << "qt6-translations-l10n is not installed";
    std::unique_ptr<QMenu> menu(Edit(编辑框_下载地址)->createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_TRUE(texts.join('|').contains(Q("复制(&C)"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains(Q("粘贴(&P)"))) << texts.join('|').toStdString();
    QMessageBox box(QMessageBox::NoIcon, Q("信息："), Q("复制成功！"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Q("确定"));
}

TEST_F(MainWindowTest, TheWindowCarriesTheApplicationIcon) {
    EXPECT_EQ(ApplicationId(), Q("org.kestrane.Kestrane"));
    EXPECT_FALSE(window->windowIcon().pixmap(32).isNull());
}

}  // namespace
}  // namespace kestrane

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LANGUAGE");  // the test expects Qt's strings from the translation it loads, not the locale
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
