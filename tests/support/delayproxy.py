#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays every byte by a fixed time in each direction, as a
network link would, and counts the round trips the client waits for.

    delayproxy.py LISTENPORT TARGETPORT DELAYMS [COUNTFILE]

Each chunk read from one side is written to the other DELAYMS milliseconds later, in order.
A round trip is counted each time the client sends after the server last answered: with one
request at a time, one a request. COUNTFILE is rewritten with "ROUNDTRIPS REQUESTS" (chunks
from the client) after each chunk. Runs until killed.
"""
import asyncio
import sys

listenport, targetport, delay = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000
countfile = sys.argv[4] if len(sys.argv) > 4 else None
counts = {"roundtrips": 0, "requests": 0, "answered": True}


def record(fromclient):
    if fromclient:
        counts["requests"] += 1
        if counts["answered"]:
            counts["roundtrips"] += 1
            counts["answered"] = False
    else:
        counts["answered"] = True
    if countfile:
        with open(countfile, "w") as f:
            f.write(f"{counts['roundtrips']} {counts['requests']}\n")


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
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            record(fromclient)
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((loop.time() + delay, None))
        try:
            await delivering
        except (ConnectionError, OSError):
            pass


async def serve(clientreader, clientwriter):
    try:
        serverreader, serverwriter = await asyncio.open_connection("127.0.0.1", targetport)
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
