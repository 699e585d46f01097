// The page's own files, embedded by the build (embed.cmake) from page.html,
// page.css and page.js, with the hashes the page's Content-Security-Policy
// names to let exactly this style and this script run.
#pragma once

#include <cstddef>

namespace page_assets {

extern const unsigned char kHtml[];
extern const std::size_t kHtmlSize;
extern const unsigned char kCss[];
extern const std::size_t kCssSize;
extern const unsigned char kJs[];
extern const std::size_t kJsSize;
// "sha256-" and the base64 of the SHA-256 of kCss and of kJs.
extern const char kStyleHash[];
extern const char kScriptHash[];

}  // namespace page_assets
