"""A real SMTP server on loopback for the support mail's tests (aiosmtpd).

Prints one line per event on standard output, flushed:
  listening <port>
  connected
  auth <mechanism> <login> ok|refused tls=yes|no
  noop
  mail {"from": ..., "rcpt": [...], "header_from": ..., "header_to": ..., "subject": ..., "body": ...,
        "message_id": ..., "tls": ...}
  refused                    (with --refuse-mail, for each message refused)
  quit
  closed                     (with --silent, when the client drops the connection)
  disconnected               when a client's connection has ended (but with --silent)
  clear <VERB>               for each line the client sent before TLS (<data> for what is no
                             command word), so a log shows what went unencrypted
  password-in-clear          once the account's password (as typed or base64, as AUTH sends it)
                             has come unencrypted
Only the LOGIN mechanism is offered; the password is never printed. With --refuse-mail every
message is refused at its end with "550 5.7.1 Sender not allowed to relay"; --refuse-at mail|rcpt|data
refuses at that command with a line of its own; with --silent the server takes connections and never
says a word. --starttls-refused offers STARTTLS and answers it "454 4.7.0 TLS not available" (without
--cert the server offers no STARTTLS at all, as a greeting whose offer was struck on the way); a
login is then taken in clear, so that a client that sends one shows in the log. --delay SECONDS
waits that long before each answer (the greeting too), as a slow but correct server.
"""
import argparse
import asyncio
import base64
import email
import email.header
import email.policy
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def say(line):
    print(line, flush=True)


REFUSAL = "550 5.7.1 Sender not allowed to relay"
REFUSALS = {
    "mail": "550 5.7.1 sender rejected by policy",
    "rcpt": "550 5.1.1 mailbox unavailable",
    "data": "554 5.6.0 message content rejected",
}
VERBS = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "NOOP", "RSET", "QUIT", "VRFY", "HELP"}


class Handler:
    def __init__(self, refuse_mail=False, refuse_at=None, starttls_refused=False):
        self.refuse_mail = refuse_mail
        self.refuse_at = refuse_at
        self.starttls_refused = starttls_refused

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.starttls_refused:
            responses.insert(1, "250-STARTTLS")
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.refuse_at == "mail":
            say("refused")
            return REFUSALS["mail"]
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse_at == "rcpt":
            say("refused")
            return REFUSALS["rcpt"]
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_NOOP(self, server, session, envelope, arg):
        say("noop")
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        say("quit")
        return "221 Bye"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_mail:
            say("refused")
            return REFUSAL
        if self.refuse_at == "data":
            say("refused")
            return REFUSALS["data"]
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        say("mail " + json.dumps({
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "header_from": str(message["From"]),
            "header_to": str(message["To"]),
            "subject": str(message["Subject"]),
            "body": body.get_content() if body is not None else "",
            "message_id": str(message["Message-ID"]),
            "tls": session.ssl is not None,
        }, ensure_ascii=False))
        return "250 Message accepted"


class LoggingSMTP(SMTP):
    def __init__(self, handler, *, secret=b"", user=b"", delay=0.0, starttls_refused=False, **kwargs):
        super().__init__(handler, **kwargs)
        self._secrets = [secret, base64.b64encode(secret), base64.b64encode(b"\0" + user + b"\0" + secret),
                         base64.b64encode(user + b"\0" + user + b"\0" + secret)]
        self._delay = delay
        self._answer_due = True
        self._starttls_refused = starttls_refused
        self._clear_line = b""
        self._clear_all = b""
        self._told_password = False

    def connection_made(self, transport):
        if not getattr(self, "_counted", False):
            self._counted = True
            say("connected")
        super().connection_made(transport)

    def connection_lost(self, error):
        # Once per connection: STARTTLS makes the protocol's connection anew over TLS.
        if not getattr(self, "_lost", False):
            self._lost = True
            say("disconnected")
        super().connection_lost(error)

    def data_received(self, data):
        # Before STARTTLS what comes is what anyone on the path reads; after it, the TLS layer
        # hands over the decrypted text, which is not logged.
        if getattr(self, "_tls_protocol", None) is None:
            self._clear_all += data
            self._clear_line += data
            while b"\n" in self._clear_line:
                line, _, self._clear_line = self._clear_line.partition(b"\n")
                word = line.strip().split(b" ", 1)[0].upper().decode("ascii", "replace")
                say("clear " + (word if word in VERBS else "<data>"))
            if not self._told_password and any(s and s in self._clear_all for s in self._secrets):
                self._told_password = True
                say("password-in-clear")
        self._answer_due = True
        super().data_received(data)

    async def push(self, status):
        # A slow server: each answer (its first line) comes only after the delay.
        if self._delay and self._answer_due:
            self._answer_due = False
            await asyncio.sleep(self._delay)
        await super().push(status)

    async def smtp_STARTTLS(self, arg):
        if self._starttls_refused:
            await self.push("454 4.7.0 TLS not available")
            return
        await super().smtp_STARTTLS(arg)


class Silent(asyncio.Protocol):
    """Takes the connection and never answers, as a server that hangs."""

    def connection_made(self, transport):
        self.transport = transport
        say("connected")

    def connection_lost(self, exc):
        say("closed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse-mail", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--refuse-at", choices=["mail", "rcpt", "data"])
    parser.add_argument("--starttls-refused", action="store_true")
    parser.add_argument("--delay", type=float, default=0.0)
    args = parser.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
        login = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "-"
        say(f"auth {mechanism} {login} {'ok' if ok else 'refused'} tls={'yes' if session.ssl is not None else 'no'}")
        return AuthResult(success=ok, handled=False)

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        if args.silent:
            return Silent()
        return LoggingSMTP(Handler(args.refuse_mail, args.refuse_at, args.starttls_refused), hostname="orvex-test",
                           tls_context=tls, auth_required=True, auth_require_tls=tls is not None,
                           authenticator=authenticate, auth_exclude_mechanism=["PLAIN"], loop=loop,
                           secret=args.password.encode(), user=args.user.encode(), delay=args.delay,
                           starttls_refused=args.starttls_refused)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    say(f"listening {server.sockets[0].getsockname()[1]}")
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
