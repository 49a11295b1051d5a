// The official protocol client against the running application: a screenshot of the private display comes back
// with exactly the screen's pixels, and the history tools find the new item with the same pixels.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createConnection } from "node:net";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [executable, work] = process.argv.slice(2);

// ImageMagick's count of differing pixels (it writes the number on standard error).
function differingPixels(a, b) {
  const run = spawnSync("compare", ["-metric", "AE", a, b, "null:"], { encoding: "utf8" });
  return `${run.stderr}`.trim() || `${run.error}`;
}

const client = new Client({ name: "sdk-capture-check", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: executable, args: ["--mcp"], env: process.env, stderr: "inherit" }));

execFileSync("import", ["-window", "root", `${work}/root.png`]);
assert.equal(differingPixels(`${work}/root.png`, `${work}/picture.png`), "0", "the screen shows the known picture");
const shot = await client.callTool({
  name: "capture_screenshot",
  arguments: { target: "screen", format: "png", max_dimension: 8192 },
});
assert.equal(shot.isError, false, JSON.stringify(shot.content));
const [image, text] = shot.content;
assert.equal(image.type, "image");
assert.equal(image.mimeType, "image/png");
writeFileSync(`${work}/returned.png`, Buffer.from(image.data, "base64"));
assert.equal(differingPixels(`${work}/returned.png`, `${work}/root.png`), "0", "returned picture against the screen");
const fields = JSON.parse(text.text);
assert.equal(fields.saved_to_history, true);

const listed = JSON.parse((await client.callTool({ name: "list_recent_captures", arguments: {} })).content[0].text);
assert.equal(listed.captures[0].id, fields.capture_id);
const item = await client.callTool({ name: "get_capture", arguments: { capture_id: fields.capture_id } });
assert.equal(item.isError, false);
const record = JSON.parse(item.content[1].text);
assert.equal(record.path, fields.path);
assert.equal(differingPixels(record.path, `${work}/root.png`), "0", "the history's image.png against the screen");

// The edit tools reach the edit bridge, which finds that a screenshot has no edit.
for (const name of ["get_video_edit", "export_recording"]) {
  const edit = await client.callTool({ name, arguments: { capture_id: fields.capture_id } });
  assert.equal(edit.isError, true);
  assert.equal(edit.content[0].text, "This capture isn't an available recording.");
}

const missing = await client.callTool({ name: "capture_screenshot", arguments: { target: "window", window_id: 999999 } });
assert.equal(missing.isError, true);
assert.match(missing.content[0].text, /^No window with id 999999 is on screen\./);

// Peers that open the application's socket and send nothing hold every connection slot only until the listener
// gives up on them; meanwhile the refusal says what holds the slots.
const socketPath = `${process.env.XDG_RUNTIME_DIR}/Orbeni/mcp.sock`;
// A full listening queue answers EAGAIN: that connection is tried again once the listener has taken the others.
function connectIdle() {
  return new Promise((resolve, reject) => {
    const socket = createConnection(socketPath, () => resolve(socket));
    socket.on("error", (error) => {
      if (error.code === "EAGAIN") setTimeout(() => connectIdle().then(resolve, reject), 20);
      else reject(error);
    });
  });
}
const idle = [];
for (let i = 0; i < 32; i++) idle.push(await connectIdle());
const allClosed = Promise.all(idle.map((socket) => new Promise((resolve) => socket.on("close", resolve))));
const held = await client.callTool({ name: "list_displays", arguments: {} });
assert.equal(held.isError, true);
assert.match(held.content[0].text, /^Too many connections to Pictavo are open at once\./);
let waited;
await Promise.race([allClosed, new Promise((_, reject) => { waited = setTimeout(() => reject(new Error("idle connections were kept open")), 60_000); })]);
clearTimeout(waited);
const freed = await client.callTool({ name: "list_displays", arguments: {} });
assert.equal(freed.isError, false, JSON.stringify(freed.content));

await client.close();
console.log("capture, history and reading through the official client: exact pixels; idle connections time out");
