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
Only the LOGIN mechanism is offered; the password is never printed. With --refuse-mail every
message is refused at its end with "550 5.7.1 Sender not allowed to relay"; with --silent the
server takes connections and never says a word.
"""
import argparse
import asyncio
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


class Handler:
    def __init__(self, refuse_mail=False):
        self.refuse_mail = refuse_mail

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
    def connection_made(self, transport):
        if not getattr(self, "_counted", False):
            self._counted = True
            say("connected")
        super().connection_made(transport)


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
        return LoggingSMTP(Handler(args.refuse_mail), hostname="orvex-test", tls_context=tls, auth_required=True,
                           auth_require_tls=tls is not None, authenticator=authenticate,
                           auth_exclude_mechanism=["PLAIN"], loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    say(f"listening {server.sockets[0].getsockname()[1]}")
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
