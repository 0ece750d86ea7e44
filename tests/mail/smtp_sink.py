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
"""

import argparse
import asyncio
import email
import email.policy
import json
import os
import sys

from aiosmtpd.smtp import SMTP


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


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    sink = Sink(args.dir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(sink, hostname="sink.test", decode_data=False),
        host="127.0.0.1", port=0)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # Runs until the test ends it, or until the test's side of stdin closes.
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
