#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays every byte by a fixed time in each direction, as a
network link would, and counts the round trips the client waits for.

    delayproxy.py LISTENPORT [TARGETHOST:]TARGETPORT DELAYMS [COUNTFILE [frames]]

Each chunk read from one side is written to the other DELAYMS milliseconds later, in order.
A round trip is counted each time the client sends after the server last answered: with one
request at a time, one a request. COUNTFILE is rewritten with "ROUNDTRIPS CHUNKS MESSAGES"
after each chunk from the client: CHUNKS as read, and with "frames", MESSAGES: the messages
in them, each framed by 4 bytes that end in its length (SMB's NetBIOS header, the record
mark of ONC RPC, which NFS uses), which counts requests however many are in flight at
once; 0 otherwise. It listens on 127.0.0.1; the server is on 127.0.0.1 unless TARGETHOST
says otherwise. Runs until killed.
"""
import asyncio
import sys

listenport, delay = int(sys.argv[1]), float(sys.argv[3]) / 1000
targethost, _, targetport = sys.argv[2].rpartition(":")
targethost, targetport = targethost or "127.0.0.1", int(targetport)
countfile = sys.argv[4] if len(sys.argv) > 4 else None
framed = len(sys.argv) > 5 and sys.argv[5] == "frames"
counts = {"roundtrips": 0, "chunks": 0, "messages": 0, "answered": True}


class Frames:
    """Counts the length-framed messages of one client's stream."""

    def __init__(self):
        self.header = b""
        self.left = 0  # bytes of the current message still to come

    def feed(self, data):
        while data:
            if self.left:
                taken = min(self.left, len(data))
                self.left -= taken
                data = data[taken:]
                continue
            need = 4 - len(self.header)
            self.header += data[:need]
            data = data[need:]
            if len(self.header) == 4:
                self.left = int.from_bytes(self.header[1:], "big")
                self.header = b""
                counts["messages"] += 1


def record(fromclient, data, frames):
    if fromclient:
        counts["chunks"] += 1
        if framed:
            frames.feed(data)
        if counts["answered"]:
            counts["roundtrips"] += 1
            counts["answered"] = False
    else:
        counts["answered"] = True
    if countfile and fromclient:
        with open(countfile, "w") as f:
            f.write(f"{counts['roundtrips']} {counts['chunks']} {counts['messages']}\n")


async def pump(reader, writer, fromclient):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                writer.close()
                return
            writer.write(data)
            await writer.drain()

    delivering = asyncio.create_task(deliver())
    frames = Frames()
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            record(fromclient, data, frames)
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((loop.time() + delay, None))
        try:
            await delivering
        except (ConnectionError, OSError):
            pass


async def serve(clientreader, clientwriter):
    try:
        serverreader, serverwriter = await asyncio.open_connection(targethost, targetport)
    except OSError:
        clientwriter.close()
        return
    await asyncio.gather(pump(clientreader, serverwriter, True),
                         pump(serverreader, clientwriter, False), return_exceptions=True)


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", listenport)
    async with server:
        await server.serve_forever()


asyncio.run(main())
