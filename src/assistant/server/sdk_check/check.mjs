// Connects the official protocol client to `Pictavo --mcp` over stdio, once per protocol version the helper
// speaks, lists the tools and checks every input schema with a JSON Schema validator.
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv from "ajv";
import { existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import Ajv2020 from "ajv/dist/2020.js";

const executable = process.argv[2];
const versions = ["2025-06-18", "2025-03-26", "2024-11-05"];
const expectedTools = [
  "list_displays", "list_windows", "capture_screenshot", "capture_area_interactive", "scrolling_capture",
  "recognize_text", "read_qr_codes", "list_recent_captures", "get_capture", "pin_image", "open_in_editor",
  "copy_to_clipboard", "start_screen_recording", "stop_screen_recording", "get_recording_status",
  "get_video_edit", "set_video_edit", "export_recording", "list_phones", "capture_phone_screenshot",
];

// Asks for one protocol version in "initialize" and remembers what the helper agreed to.
class VersionedTransport {
  constructor(inner, version) {
    this.inner = inner;
    this.version = version;
    this.agreed = undefined;
    inner.onclose = () => this.onclose?.();
    inner.onerror = (error) => this.onerror?.(error);
    inner.onmessage = (message) => {
      if (message.result?.protocolVersion) this.agreed = message.result.protocolVersion;
      this.onmessage?.(message);
    };
  }
  start() { return this.inner.start(); }
  close() { return this.inner.close(); }
  send(message, options) {
    if (message.method === "initialize") message = { ...message, params: { ...message.params, protocolVersion: this.version } };
    return this.inner.send(message, options);
  }
}

function checkSchemas(tools) {
  const validators = [new Ajv({ strict: true }), new Ajv2020({ strict: true })];
  for (const tool of tools) {
    const schema = tool.inputSchema;
    assert.equal(schema.type, "object", tool.name);
    assert.equal(schema.additionalProperties, false, tool.name);
    for (const ajv of validators) {
      assert.ok(ajv.validateSchema(schema), `${tool.name}: ${ajv.errorsText(ajv.errors)}`);
      const validate = ajv.compile(schema);
      // Every documented default is a valid value of its own property.
      for (const [name, property] of Object.entries(schema.properties)) {
        if (!("default" in property)) continue;
        const args = { [name]: property.default };
        for (const required of schema.required ?? []) if (!(required in args)) args[required] = "x";
        if (name !== "target" && (schema.required ?? []).includes("target")) args.target = "screen";
        if ((schema.required ?? []).includes("edit")) args.edit = {};
        if ((schema.required ?? []).includes("capture_id")) args.capture_id = "00000000-0000-0000-0000-000000000000";
        assert.ok(validate(args), `${tool.name}.${name}: ${ajv.errorsText(validate.errors)}`);
      }
      assert.ok(!validate({ no_such_argument: 1, ...Object.fromEntries((schema.required ?? []).map((n) => [n, "x"])) }),
                `${tool.name} accepts an unknown argument`);
      assert.equal(validate({}), !(schema.required?.length), `${tool.name}: required arguments`);
    }
  }
}

for (const version of versions) {
  const transport = new VersionedTransport(
    new StdioClientTransport({ command: executable, args: ["--mcp"], env: process.env, stderr: "inherit" }), version);
  const client = new Client({ name: "sdk-check", version: "1.0.0" });
  await client.connect(transport);
  assert.equal(transport.agreed, version, "negotiated version");
  assert.equal(client.getServerVersion()?.name, "pictavo");
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), expectedTools);
  checkSchemas(tools);

  // The application is not running and assistants are not allowed: a well-formed error result, not a fault.
  mkdirSync(join(process.env.XDG_CONFIG_HOME, "Orbeni"), { recursive: true });
  writeFileSync(join(process.env.XDG_CONFIG_HOME, "Orbeni", "settings.json"), '{"Orbeni.AllowMCP":false}');
  const refused = await client.callTool({ name: "list_displays", arguments: {} });
  assert.equal(refused.isError, true);
  assert.match(refused.content[0].text, /isn't allowing AI assistants/);
  const badArguments = await client.callTool({ name: "capture_screenshot", arguments: {} });
  assert.equal(badArguments.isError, true);
  assert.equal(badArguments.content[0].text, '"target" is required: screen, window or region.');

  await client.ping();
  await client.close();
  console.log(`protocol ${version}: ${tools.length} tools, schemas valid`);
}

// As an assistant application starts it from the configuration Settings copies ({"command": <path>, "args":
// ["--mcp"]}): the path may hold spaces and is run as one argument.
const folder = mkdtempSync(join(tmpdir(), "pictavo config "));
try {
  mkdirSync(join(folder, "My Apps"));
  const server = { command: join(folder, "My Apps", "Pictavo"), args: ["--mcp"] };
  symlinkSync(executable, server.command);
  const client = new Client({ name: "sdk-check", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ ...server, env: process.env, stderr: "inherit" }));
  assert.equal(client.getServerVersion()?.name, "pictavo");
  await client.close();
  console.log("started through a command path with spaces");
} finally {
  rmSync(folder, { recursive: true, force: true });
}

// Started as an assistant application starts it when the configuration carries no "env": with the SDK's default
// environment (HOME, PATH and a few more; no XDG_RUNTIME_DIR, no display). Pictavo cannot be reached from there,
// and the first thing the answer says is why, whatever settings that environment finds (here: none, or a switch
// that is on); it comes at once, says Pictavo isn't open, and nothing was launched that left a lock behind.
for (const settings of [undefined, '{"Orbeni.AllowMCP":true}']) {
  const config = join(process.env.HOME, ".config", "Orbeni");
  if (settings) {
    mkdirSync(config, { recursive: true });
    writeFileSync(join(config, "settings.json"), settings);
  }
  const client = new Client({ name: "sdk-check", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command: executable, args: ["--mcp"], stderr: "inherit" }));
  const asked = Date.now();
  const result = await client.callTool({ name: "list_displays", arguments: {} });
  const took = Date.now() - asked;
  await client.close();
  assert.equal(result.isError, true);
  assert.match(result.content[0].text, /^Pictavo isn't open, and this assistant started Pictavo's server without XDG_RUNTIME_DIR/);
  // The relay's launch wait is 15 s; an answer without it takes a moment.
  assert.ok(took < 2000, `answered after ${took} ms`);
  assert.ok(!existsSync(join(process.env.HOME, ".local", "share", "Orbeni", "Pictavo.lock")), "a lock file was left");
  rmSync(config, { recursive: true, force: true });
  console.log(`without the configuration's environment (${settings ? "switch on" : "no settings"}): answered in ${took} ms with the reason`);
}

// With the folders a configuration carries and assistants allowed, but Pictavo not running: an application
// started without a display, or on one that can't be opened, is not waited for.
{
  const folders = ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"];
  const env = Object.fromEntries(folders.map((name) => [name, process.env[name]]));
  const config = join(process.env.XDG_CONFIG_HOME, "Orbeni");
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, "settings.json"), '{"Orbeni.AllowMCP":true}');
  // A display no X server holds on this machine (neither its socket nor its lock file is there).
  let unused = 97;
  while (existsSync(`/tmp/.X11-unix/X${unused}`) || existsSync(`/tmp/.X${unused}-lock`)) unused++;
  for (const [display, expected] of [[undefined, /^Pictavo isn't open, and this assistant started Pictavo's server without a display/],
                                     [`:${unused}`, /^Pictavo was started but closed again before it answered/]]) {
    const client = new Client({ name: "sdk-check", version: "1.0.0" });
    await client.connect(new StdioClientTransport({
      command: executable, args: ["--mcp"], env: display ? { ...env, DISPLAY: display, QT_QPA_PLATFORM: "xcb" } : env,
      stderr: "inherit" }));
    const asked = Date.now();
    const result = await client.callTool({ name: "list_displays", arguments: {} });
    const took = Date.now() - asked;
    await client.close();
    assert.equal(result.isError, true);
    assert.match(result.content[0].text, expected);
    assert.ok(took < 10000, `answered after ${took} ms`);
    console.log(`configured, Pictavo not running, display ${display ? "that can't be opened" : "none"}: answered in ${took} ms`);
  }
  rmSync(config, { recursive: true, force: true });
}
