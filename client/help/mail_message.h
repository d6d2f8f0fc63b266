#pragma once

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

// A plain-text mail as the support mail builds it, and its wire form. Values only; safe to copy
// and to use from any thread.
struct MailMessage {
    std::string From;  // the sender's address, without angle brackets
    std::vector<std::string> Recipients;  // addresses, without angle brackets
    std::string Subject;  // UTF-8
    std::vector<std::string> Body;  // the lines of the text, UTF-8
    // The Message-ID without angle brackets ("<random>@<domain>"); empty: ComposeMail makes one.
    std::string MessageId;

    // Empties every field.
    void Clear();
};

// Raised for an address that cannot stand in a mail header or an SMTP command (a line break,
// a control character, "<" or ">", or an empty text).
class EMailAddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message in Internet mail form (CRLF line ends): Date (at the given time, UTC), Message-ID
// (the message's, or a new one in the sender's domain), From, To, Subject, MIME-Version, a UTF-8
// plain-text Content-Type and a base64 body. The subject is an
// encoded word whenever it is not plain ASCII, so a Chinese subject or a line break in it cannot
// bend the header. Throws EMailAddressError for an unusable sender or recipient.
std::string ComposeMail(const MailMessage& message, std::time_t date);

// A new, unique Message-ID (without angle brackets) for mail from the address: 32 random
// hexadecimal digits, "@", and the address's domain ("orvex.invalid" when it has none).
std::string NewMessageId(const std::string& from);

// Throws EMailAddressError unless the address can be put into a header and an SMTP command.
void CheckMailAddress(const std::string& address);
