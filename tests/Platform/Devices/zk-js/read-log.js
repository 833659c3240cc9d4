// Reads the attendance log of the clock at HOST PORT with node-zklib and
// prints it as one line "RESULT <json>" (the library itself talks on stdout).
// TCP is tried first; a refused TCP connection makes the library use UDP.
const ZKLib = require('node-zklib');

function two(n) { return String(n).padStart(2, '0'); }
// Output to a pipe is written asynchronously: leave only once it is out.
function finish(result, code) {
  process.stdout.write('RESULT ' + JSON.stringify(result) + '\n', () => process.exit(code));
}

function stamp(d) {
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
         `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

(async () => {
  const [host, port] = process.argv.slice(2);
  const zk = new ZKLib(host, Number(port), 10000, 0);
  try {
    await zk.createSocket();
    const log = await zk.getAttendances();
    if (log.err) throw log.err;
    const records = log.data.map(r => ({ id: String(r.deviceUserId), time: stamp(r.recordTime) }));
    await zk.disconnect();
    finish({ transport: zk.connectionType, records }, 0);
  } catch (e) {
    finish({ error: String(e && (e.message || e.err || e)) }, 1);
  }
})();
