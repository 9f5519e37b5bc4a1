#pragma once
// A settings file's bytes turned into the UTF-8 text the INI store reads.
#include "support/error.h"

#include <string>
#include <string_view>

namespace DKUtil::Config::detail
{
	// A settings file's bytes as the store reads them: UTF-8 text without NUL,
	// or an Error saying why the bytes are not such text and what to do.
	// Text after a UTF-16 byte-order mark (either byte order) is converted to
	// UTF-8; any other bytes, with or without a UTF-8 byte-order mark, are
	// checked to be UTF-8 and passed on unchanged.
	Result<std::string> DecodeIniText(std::string_view bytes);
}
