// Who may open a station: the password check and the checks of the
// request's Host and Origin headers.
#pragma once

#include <string>

// Compares a typed password with the operator's in a time that depends on
// the operator's password's length only, never on how much of the typed
// one is right.
bool password_matches(const std::string& secret, const std::string& typed);

// The host part of a Host header value ("127.0.0.1:8090" -> "127.0.0.1",
// "[::1]:8090" -> "::1", "localhost" -> "localhost"), in lower case.
std::string host_name_of(const std::string& host_header);

// A server that asks for no password answers only requests addressed to
// this computer by name or address: a page of another site that has its
// name point at 127.0.0.1 (DNS rebinding) sends its own name as the Host.
bool host_is_local(const std::string& host_header);

// A browser says in Origin which page opened the connection. Only the
// server's own page may open a station: a page of another site open in the
// same browser must not type into the payroll. Origin "scheme://authority"
// must name the authority of the Host header; a request without Origin
// comes from no page (a program) and passes.
bool origin_allowed(const std::string& origin, const std::string& host_header);
