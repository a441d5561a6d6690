// SPDX-License-Identifier: Apache-2.0
#include "resolve/file_details_stage.h"

#include "pattern/byte_pattern.h"
#include "resolve/byte_size_text.h"
#include "resolve/file_kind_label.h"
#include "resolve/file_name_decoding.h"
#include "resolve/size_number.h"

namespace kestrane {

namespace {

// The kind label is looked up by the last three bytes of the name, whatever
// they are: "txt" of "a.txt", and "peg" of "a.jpeg".
constexpr int kExtensionBytes = 3;

}  // namespace

FileDetails FindFileDetails(const Text& page) {
    // Function-local statics compile each pattern once, on the first call, and reuse it on every
    // later page.
    static const BytePattern fileNamePattern(kFileNamePattern);
    static const BytePattern sizePattern(kSizePattern);
    static const BytePattern md5Pattern(kMd5Pattern);

    FileDetails details;
    Text extension;
    // Each match overwrites the name, so the last entry in the page wins; the extension is cut
    // from the decoded name, not the encoded one.
    fileNamePattern.ForEachMatch(page.View(), [&](const PatternMatch& m) {
        details.fileName = DecodeUrlText(Text(m.Group(1)));
        extension = details.fileName.Right(kExtensionBytes);
    });
    sizePattern.ForEachMatch(page.View(), [&](const PatternMatch& m) {
        // The size is kept as a double because FormatByteSize takes one; a page with no size entry
        // leaves 0, shown as "0B".
        details.size = static_cast<double>(ParseSingleNumber(Text(m.Group(1))));
    });
    md5Pattern.ForEachMatch(page.View(), [&](const PatternMatch& m) { details.md5 = Text(m.Group(1)); });
    // With no name entry the extension stays empty, and FileKindLabel hands an unknown text back
    // unchanged, so the label is empty too.
    details.kindLabel = FileKindLabel(extension);
    return details;
}

FileDetails DetailsOfFile(const Text& fileName, double size, const Text& md5) {
    // The same three-byte rule as FindFileDetails applies, with no page to search.
    return FileDetails{fileName, FileKindLabel(fileName.Right(kExtensionBytes)), size, md5};
}

void RunFileDetailsStage(const Text& page, WindowSurface& window) { ShowFileDetails(FindFileDetails(page), window); }

void ShowFileDetails(const FileDetails& details, WindowSurface& window) {
    window.SetCaption(Control::标签_文件名, details.fileName);
    window.SetCaption(Control::标签_拓展名, details.kindLabel);
    window.SetCaption(Control::标签_大小, FormatByteSize(details.size));
    window.SetCaption(Control::标签_MD5, details.md5);
}

}  // namespace kestrane
