#!/usr/bin/python3
"""A real SMTP server for the mail client's tests.

Listens on a free loopback port, prints "PORT <n>" once it is ready, and stores every
message it accepts as a folder msg-<n> in the folder given:
  raw.eml        the message text as received (dot-stuffing undone)
  envelope.json  {"mail_from": ..., "rcpt_tos": [...]}
  parts.json     the MIME parts as Python's email package reads them, and
  part-<i>.bin   each part's payload, decoded from its transfer encoding.
  headers.json   From and To as Python's email package parses them: a list of
                 [display name, address] each; Date as the moment it reads, in ISO
                 form with its offset.
A null recipient ("RCPT TO:<>") is refused, as real servers do, and so is any
recipient at unknown.test ("550 5.1.1 no such user").
The folder appears (by rename) before the server says 250, so a client that got
its 250 finds it complete.

Options make it a server as mail providers run them:
  --security starttls|tls   offer STARTTLS (and require it before anything else) or
                            speak TLS from the first byte, with --cert and --key
  --login USER:PASSWORD     require a login (AUTH PLAIN or LOGIN) with these
  --auth-in-the-clear       offer AUTH without encryption too (as no server should)
  --no-plain                offer AUTH LOGIN only, not PLAIN
  --smtputf8                offer SMTPUTF8
  --host ADDRESS            listen there instead of 127.0.0.1
Every command the server reads is appended to commands.log in the folder (its
first word; AUTH with what followed it, so a test sees whether a password came),
and every login tried to auth.log ("user password ok|refused").
"""

import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # aiosmtpd takes "RCPT TO:<>" as the address "<>"; real servers refuse a
        # null recipient, and so does this one.
        if address in ("", "<>"):
            return "501 5.1.3 Bad recipient address syntax"
        if address.endswith("@unknown.test"):
            return "550 5.1.1 <%s>: no such user here" % address
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content
        name = "msg-%d" % self.count
        self.count += 1
        work = os.path.join(self.folder, "." + name)
        os.mkdir(work)
        with open(os.path.join(work, "raw.eml"), "wb") as f:
            f.write(raw)
        with open(os.path.join(work, "envelope.json"), "w") as f:
            json.dump({"mail_from": envelope.mail_from,
                       "rcpt_tos": envelope.rcpt_tos}, f)
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        parts = []
        for part in message.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            index = len(parts)
            with open(os.path.join(work, "part-%d.bin" % index), "wb") as f:
                f.write(payload)
            parts.append({
                "content_type": part.get_content_type(),
                "encoding": part.get("Content-Transfer-Encoding", ""),
                "filename": part.get_filename() or "",
                "name": part.get_param("name") or "",
            })
        with open(os.path.join(work, "parts.json"), "w") as f:
            json.dump({"multipart": message.is_multipart(),
                       "boundary": message.get_boundary() or "",
                       "defects": [str(d) for p in message.walk() for d in p.defects],
                       "parts": parts}, f)
        parsed = email.message_from_bytes(raw, policy=email.policy.default)
        headers = {field: [[a.display_name, a.addr_spec]
                           for a in (parsed[field].addresses if parsed[field] else ())]
                   for field in ("From", "To")}
        # A zone the reader cannot place leaves the time without an offset.
        moment = parsed["Date"].datetime if parsed["Date"] else None
        headers["Date"] = moment.isoformat() if moment else ""
        with open(os.path.join(work, "headers.json"), "w") as f:
            json.dump(headers, f)
        os.rename(work, os.path.join(self.folder, name))
        return "250 Message accepted for delivery"


def append(folder, name, line):
    with open(os.path.join(folder, name), "a", encoding="utf-8") as f:
        f.write(line + "\n")


class LoggingSMTP(SMTP):
    """Notes every command before it is handled."""

    def __init__(self, *args, folder, **kwargs):
        super().__init__(*args, **kwargs)
        for name, method in list(self._smtp_methods.items()):
            self._smtp_methods[name] = self._logged(name, method, folder)

    def _logged(self, name, method, folder):
        async def logged(arg):
            append(folder, "commands.log", name + (" " + arg if name == "AUTH" and arg else ""))
            return await method(arg)
        return logged


class Authenticator:
    def __init__(self, folder, login):
        self.folder = folder
        self.user, _, self.password = login.partition(":")

    def __call__(self, server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        ok = user == self.user and password == self.password
        append(self.folder, "auth.log", "%s %s %s" % (user, password, "ok" if ok else "refused"))
        return AuthResult(success=ok, handled=False)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--security", choices=["none", "starttls", "tls"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--auth-in-the-clear", action="store_true")
    parser.add_argument("--no-plain", action="store_true")
    parser.add_argument("--smtputf8", action="store_true")
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()
    sink = Sink(args.dir)
    loop = asyncio.get_running_loop()
    context = None
    if args.security != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    options = dict(hostname="sink.test", decode_data=False, folder=args.dir,
                   enable_SMTPUTF8=args.smtputf8)
    if args.login:
        options.update(authenticator=Authenticator(args.dir, args.login), auth_required=True,
                       # Over TLS from the start the connection is encrypted already.
                       auth_require_tls=args.security == "starttls" and not args.auth_in_the_clear,
                       auth_exclude_mechanism=["PLAIN"] if args.no_plain else None)
    if args.security == "starttls":
        options.update(tls_context=context, require_starttls=True)
    server = await loop.create_server(
        lambda: LoggingSMTP(sink, **options), host=args.host, port=0,
        ssl=context if args.security == "tls" else None)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # Runs until the test ends it, or until the test's side of stdin closes.
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
