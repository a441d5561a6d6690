// SPDX-License-Identifier: Apache-2.0
// Renders the main window, as it looks at start-up or after a sample parse,
// into a PNG file: render-window OUT.png [--filled]
//
// It draws the window as a Chinese desktop (LC_ALL=zh_CN.UTF-8) shows it,
// whatever the caller's locale: fontconfig then draws Latin text, too, with
// the CJK font (WenQuanYi Zen Hei), whose half-width letters are 6 pixels
// wide at the window's 12-pixel size, as the layout's boxes were drawn for.
// Under an English locale the Latin text comes from DejaVu Sans, whose
// digits are 7.6 pixels wide, and a 32-digit MD5 (about 240 pixels) does not
// fit its 225-pixel label.
//
// The image is the window's client area: the layout's 379 x 449 outer size
// less the frame, which the offscreen platform reports as 2 pixels on each
// side (375 x 445). data/CMakeLists.txt reads the size the metainfo declares
// from the PNG.

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstring>

#include "app/main_window.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: render-window OUT.png [--filled]\n", stderr);
        return 2;
    }
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qunsetenv("FC_LANG");  // fontconfig reads it before LC_ALL
    QApplication app(argc, argv);
    kestrane::QtDesktopServices desktop;
    kestrane::MainWindow window(desktop);
    window.ShowAtHome();
    if (argc > 2 && std::strcmp(argv[2], "--filled") == 0) {
        using enum kestrane::Control;
        using kestrane::Text;
        window.SetText(编辑框_下载地址, Text("http://d.pcs.example/file/0123?fid=42&sign=abc"));
        window.SetText(编辑框_下载地址2, Text("http://mirror1.example/file/0123?fid=42"));
        window.SetText(编辑框_下载地址3, Text("http://mirror2.example/file/0123?fid=42"));
        window.SetCaption(标签_文件名, Text::FromUtf8("中文.txt"));
        window.SetCaption(标签_拓展名, Text::FromUtf8("文本文档   (txt)"));
        window.SetCaption(标签_大小, Text("1MB"));
        window.SetCaption(标签_MD5, Text("0123456789abcdef0123456789abcdef"));
    }
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
