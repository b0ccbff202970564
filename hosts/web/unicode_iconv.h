// iconv for the browser build: UTF-8, UTF-16LE and UTF-16BE into WCHAR_T, nothing else. The
// browser build links these as iconv_open, iconv and iconv_close; the native tests hold them
// against the C library's.
#pragma once

#include <iconv.h>

#include <cstddef>

namespace unicode_iconv {

// As iconv_open(3), for `to` WCHAR_T and `from` one of the three; else (iconv_t)-1 with EINVAL.
iconv_t open(const char* to, const char* from);
// As iconv(3): (size_t)-1 with EILSEQ at a malformed sequence, EINVAL at one cut off by the end
// of the input, E2BIG when the output is full; `in` and `out` past what was converted.
std::size_t convert(iconv_t cd, char** in, std::size_t* in_left, char** out, std::size_t* out_left);

}  // namespace unicode_iconv
