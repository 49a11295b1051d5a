// The official protocol client asks for a scrolling capture of another application's window. The window shows a
// still picture: automatic scrolling ends after two frames that add nothing, and the capture returned is exactly
// the window as the screen shows it.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [executable, work] = process.argv.slice(2);

// ImageMagick's count of differing pixels (it writes the number on standard error).
function differingPixels(a, b) {
  const run = spawnSync("compare", ["-metric", "AE", a, b, "null:"], { encoding: "utf8" });
  return `${run.stderr}`.trim() || `${run.error}`;
}

const page = `${work}/page.png`;
spawnSync("convert", ["-size", "500x360", "gradient:#f4f4f4-#c8d4ec", "-fill", "#203060",
  "-draw", "rectangle 30,30 300,70", "-fill", "#c03020", "-draw", "circle 380,220 430,220", "-depth", "8", `PNG24:${page}`]);
const viewer = spawn("display", ["-geometry", "+120+90", "-title", "Still page", page], { stdio: "ignore" });

// The client the session already knows, so no first-use card covers the screen.
const client = new Client({ name: "sdk-capture-check", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: executable, args: ["--mcp"], env: process.env, stderr: "inherit" }));

let shown;
for (let attempt = 0; attempt < 100 && shown === undefined; attempt++) {
  const listed = JSON.parse((await client.callTool({ name: "list_windows", arguments: {} })).content[0].text);
  shown = listed.windows.find((w) => w.title.includes("Still page"));
  if (shown === undefined) await new Promise((resolve) => setTimeout(resolve, 200));
}
assert.notEqual(shown, undefined, "the viewer's window is listed");
const windowId = shown.id;
// The window as the screen shows it, its border included, before anything of the capture is on screen.
const { x, y, width, height } = shown.frame;
spawnSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "+repage", `${work}/window.png`]);

const scrolled = await client.callTool({
  name: "scrolling_capture",
  arguments: { window_id: windowId, format: "png", max_dimension: 8192, max_seconds: 60 },
});
assert.equal(scrolled.isError, false, JSON.stringify(scrolled.content));
const [image, text] = scrolled.content;
assert.equal(image.type, "image");
writeFileSync(`${work}/scrolled.png`, Buffer.from(image.data, "base64"));
assert.equal(differingPixels(`${work}/scrolled.png`, `${work}/window.png`), "0", "the scrolling capture against the window");
const fields = JSON.parse(text.text);
assert.equal(fields.window_id, windowId);
// A still page gave its first frame alone, and the answer says so.
assert.match(fields.note ?? "", /didn't scroll/, JSON.stringify(fields));

viewer.kill();
await client.close();
console.log("scrolling capture through the official client: the window's exact pixels");
