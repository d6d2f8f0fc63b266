/*
 * Builds the wire text of a plain-text mail. Helpers do base64, RFC 2047 subject encoding and the
 * date header; ComposeMail checks every address, then assembles the headers and the wrapped base64
 * body. NewMessageId supplies an identifier when the message has none, and CheckMailAddress guards
 * every value placed between angle brackets.
 */
#include "client/help/mail_message.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <random>

namespace {

// Base64 with padding: each full group of three bytes becomes four characters; a one-byte tail
// becomes two characters and "==", a two-byte tail three characters and "=". Five bytes, for
// example, give one full group and a two-byte tail, eight characters in all.
std::string base64(const std::string& data) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        const bool two = i + 1 < data.size();
        if (two) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool plainAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Splits UTF-8 text into pieces of at most maxBytes, never inside a character.
std::vector<std::string> utf8Pieces(const std::string& text, std::size_t maxBytes) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + maxBytes);
        while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// RFC 2047 encoded words, each short enough for a header line of its own.
std::string encodedHeaderText(const std::string& text) {
    if (plainAscii(text)) return text;
    std::string out;
    // Thirty-nine bytes encode to 52 base64 characters, so each word, with the 12 characters of
    // "=?UTF-8?B?" and "?=", stays at 64; later words go on folded lines that start with a space.
    for (const std::string& piece : utf8Pieces(text, 39)) {
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(piece) + "?=";
    }
    return out;
}

std::string mailDate(std::time_t date) {
    static const std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    // gmtime_r fills the parts in UTC, which is why the zone is written as +0000.
    gmtime_r(&date, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[parts.tm_wday], parts.tm_mday,
                  kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

}  // namespace

void MailMessage::Clear() {
    From.clear();
    Recipients.clear();
    Subject.clear();
    Body.clear();
    MessageId.clear();
}

std::string NewMessageId(const std::string& from) {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // snprintf into nine bytes keeps at most eight zero-padded hexadecimal digits per draw, so
        // the four draws give the 32-digit left part.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    // The domain is the sender's as far as it is a plain domain; a Message-ID must not carry more.
    const std::size_t at = from.rfind('@');
    std::string domain = at == std::string::npos ? "" : from.substr(at + 1);
    const bool plain = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-';
    });
    return id + "@" + (plain ? domain : "orvex.invalid");
}

void CheckMailAddress(const std::string& address) {
    if (address.empty()) throw EMailAddressError("邮件地址为空");
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>') throw EMailAddressError("邮件地址无效: " + address);
}

std::string ComposeMail(const MailMessage& message, std::time_t date) {
    CheckMailAddress(message.From);
    std::string to;
    for (const std::string& recipient : message.Recipients) {
        CheckMailAddress(recipient);
        // Recipients after the first go on folded continuation lines, each in angle brackets; with
        // no recipients the To header is left out.
        to += (to.empty() ? "" : ",\r\n ") + ("<" + recipient + ">");
    }
    std::string body;
    // Body lines are joined with CRLF; no line end follows the last one.
    for (std::size_t i = 0; i < message.Body.size(); ++i) body += (i ? "\r\n" : "") + message.Body[i];

    std::string text;
    text += "Date: " + mailDate(date) + "\r\n";
    const std::string id = message.MessageId.empty() ? NewMessageId(message.From) : message.MessageId;
    // A caller-supplied Message-ID is checked like an address, because it too is written between
    // angle brackets.
    CheckMailAddress(id);
    text += "Message-ID: <" + id + ">\r\n";
    text += "From: <" + message.From + ">\r\n";
    if (!to.empty()) text += "To: " + to + "\r\n";
    text += "Subject: " + encodedHeaderText(message.Subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    const std::string encoded = base64(body);
    // The encoded body is cut into lines of at most 76 characters, each ending in CRLF.
    for (std::size_t at = 0; at < encoded.size(); at += 76) text += encoded.substr(at, 76) + "\r\n";
    return text;
}
