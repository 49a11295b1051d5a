// A speech service stand-in for the stream's tests: WebSocket over TLS on loopback with the certificate it is
// given; prints each connection, message and close as a JSON line, and answers the empty text frame that ends
// the audio with final words and "finished".
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { WebSocketServer } from 'ws';

const [keyFile, certificateFile] = process.argv.slice(2);
const server = createServer({ key: readFileSync(keyFile), cert: readFileSync(certificateFile) });
const sockets = new WebSocketServer({ server });
const log = (entry) => console.log(JSON.stringify(entry));
sockets.on('connection', (socket, request) => {
  log({ kind: 'open', authorization: request.headers['authorization'] || '' });
  socket.on('message', (data, isBinary) => {
    if (isBinary) {
      log({ kind: 'binary', bytes: data.length });
      return;
    }
    const text = data.toString();
    log({ kind: 'text', text });
    if (text === '') {
      socket.send(JSON.stringify({ tokens: [{ text: 'go forward', is_final: true }, { text: '<fin>', is_final: true }] }));
      socket.send(JSON.stringify({ finished: true }));
    }
  });
  socket.on('close', (code) => log({ kind: 'close', code }));
});
server.listen(0, '127.0.0.1', () => console.log('port ' + server.address().port));
