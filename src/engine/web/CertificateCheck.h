#pragma once
// A request's own certificate check (WebRequestOptions::certificateCheck) in libcurl's OpenSSL
// handshake: the server's leaf certificate goes to the check, whose answer alone accepts or
// refuses the connection.

#include <curl/curl.h>

#include "engine/web/WebRequest.h"

namespace Vela::Engine {

// Switches the standard verification of `easy` off and installs `check` instead; `check` must
// outlive the transfer. TLS sessions are not resumed, so every connection is checked. False, with
// the standard verification left on, when libcurl's TLS back end cannot take the check.
bool UseCertificateCheck(CURL* easy, const CertificateCheck& check);

}  // namespace Vela::Engine
