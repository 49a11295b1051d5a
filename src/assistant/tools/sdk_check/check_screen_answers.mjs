// The official protocol client against the running application on a 3840 x 2160 screen of one-pixel black and
// white columns, the finest detail a screen shows: the screenshot returned at the default 1568 is an even grey
// (reduced by area, not sampled into moiré), and the status of a region recording tells the recorded frame.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [executable, work] = process.argv.slice(2);

// ImageMagick's mean and standard deviation of the grey levels, 0 to 1.
function greyStatistics(file) {
  const run = spawnSync("convert", [file, "-colorspace", "gray", "-format", "%[fx:mean] %[fx:standard_deviation]", "info:"],
    { encoding: "utf8" });
  const [mean, deviation] = `${run.stdout}`.trim().split(" ").map(Number);
  return { mean, deviation };
}

const client = new Client({ name: "sdk-capture-check", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: executable, args: ["--mcp"], env: process.env, stderr: "inherit" }));

const shot = await client.callTool({ name: "capture_screenshot", arguments: { target: "screen", save_to_history: false } });
assert.equal(shot.isError, false, JSON.stringify(shot.content));
const [image] = shot.content;
writeFileSync(`${work}/returned.png`, Buffer.from(image.data, "base64"));
const reduced = greyStatistics(`${work}/returned.png`);
// An area average of the columns at 3840 → 1568 varies by about 0.1; sampling them leaves bands near 0.3.
assert.ok(Math.abs(reduced.mean - 0.5) < 0.03, `mean grey ${reduced.mean}`);
assert.ok(reduced.deviation < 0.15, `grey deviation ${reduced.deviation}`);

const started = await client.callTool({
  name: "start_screen_recording",
  arguments: { target: "region", x: 100, y: 200, width: 640, height: 360, max_duration_seconds: 30 },
});
assert.equal(started.isError, false, JSON.stringify(started.content));
const status = JSON.parse((await client.callTool({ name: "get_recording_status", arguments: {} })).content[0].text);
assert.equal(status.state, "recording", JSON.stringify(status));
assert.deepEqual(status.frame, { x: 100, y: 200, width: 640, height: 360 });
const stopped = await client.callTool({ name: "stop_screen_recording", arguments: {} });
assert.equal(stopped.isError, false, JSON.stringify(stopped.content));
const stop = JSON.parse(stopped.content[0].text);
assert.equal(stop.recognized_text, undefined);
// The answer waits for the copy with the pointer drawn in, beside the recording as captured.
assert.ok(stop.path.endsWith("/shared.mp4") && stop.master_path.endsWith("/video.mp4"), JSON.stringify(stop));
assert.equal(stop.note, undefined, stop.note);

await client.close();
console.log(`screenshot of one-pixel columns: mean ${reduced.mean.toFixed(3)}, deviation ${reduced.deviation.toFixed(3)}; ` +
            `the recording's status tells its frame, its stop hands out the copy with the pointer drawn in`);
