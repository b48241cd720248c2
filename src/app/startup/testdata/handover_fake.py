#!/usr/bin/env python3
"""A stand-in first instance for the hand-over tests, written from the hand-over's published layout:
it holds the product lock, publishes the hand-over block (172-byte header, then the 8-byte process
id) and listens on the hand-over socket (request: u64 LE tag, u32 LE byte count, the bytes; reply:
i32 LE). Then it runs the second instance and prints what it received as JSON.

usage: handover_fake.py MODE REPLIES PROGRAM [ARGS...]
  MODE: listen | nochannel | deadpid
  REPLIES: comma-separated replies per record ("close" closes without a reply); the last repeats
"""
import fcntl, json, os, socket, struct, subprocess, sys, threading

NAME = "av2816atei5z96tp8w2e3424x7489g8a6"
mode, replies, program, args = sys.argv[1], sys.argv[2].split(","), sys.argv[3], sys.argv[4:]

runtime = os.path.join(os.environ["XDG_RUNTIME_DIR"], "Tolvane-Quillcut")
os.makedirs(runtime, mode=0o700, exist_ok=True)
lock = open(os.path.join(runtime, "Tolvane-Quillcut-Instance.lock"), "a")
fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)

# The block's name is made per user session: the uid and a 64-bit FNV-1a of the runtime folder.
block = 14695981039346656037
for byte in (runtime + "/").encode():
    block = ((block ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
shm = "/dev/shm/%s.%d.%016x" % (NAME, os.getuid(), block)
if mode in ("listen", "deadpid"):
    pid = os.getpid()
    if mode == "deadpid":
        child = subprocess.Popen(["true"])
        child.wait()
        pid = child.pid
    header = struct.pack("<IQ", 172, 180).ljust(172, b"\0")
    fd = os.open(shm, os.O_CREAT | os.O_TRUNC | os.O_RDWR, 0o600)
    os.write(fd, header + struct.pack("<Q", pid))
    os.close(fd)

records = []
sock_path = os.path.join(runtime, NAME + ".sock")
if os.path.exists(sock_path):
    os.unlink(sock_path)
server = None
if mode == "listen":
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(sock_path)
    server.listen(4)

    def read_exact(conn, n):
        data = b""
        while len(data) < n:
            part = conn.recv(n - len(data))
            if not part:
                raise EOFError
            data += part
        return data

    def serve():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            with conn:
                try:
                    tag, count = struct.unpack("<QI", read_exact(conn, 12))
                    data = read_exact(conn, count)
                except EOFError:
                    continue
                ok = tag == 0x8D531079 and count % 2 == 0 and data.endswith(b"\0\0")
                records.append(data[:-2].decode("utf-16-le") if ok else None)
                reply = replies[min(len(records), len(replies)) - 1]
                if reply != "close":
                    conn.sendall(struct.pack("<i", int(reply)))

    threading.Thread(target=serve, daemon=True).start()

run = subprocess.run([program] + args, capture_output=True, timeout=60)
if server:
    server.close()
    os.unlink(sock_path)
if os.path.exists(shm):
    os.unlink(shm)
print(json.dumps({"exit": run.returncode, "records": records}))
