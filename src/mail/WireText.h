#pragma once

#include <string>
#include <string_view>

// Every line break as CR LF: a lone LF (as Qt's text widgets give) or a lone CR
// becomes CR LF; CR LF pairs stay. SMTP servers treat bare line feeds differently,
// so none reaches the wire.
std::string NormalizeLineEnds(std::string_view text);

// SMTP transparency: a full stop that begins a line (at the very start, or right
// after a line feed) gets a second one in front, so no body line can end the data.
std::string DotStuff(std::string_view text);
