// As an assistant application starts Pictavo from the configuration Settings copies: the server entry as it
// stands (command, args and env) with the SDK's default environment around it, and one tool call, whose result
// is printed as JSON.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [configuration, tool, args] = process.argv.slice(2);
const server = JSON.parse(configuration).mcpServers.pictavo;
const client = new Client({ name: "configured-check", version: "1.0.0" });
await client.connect(
  new StdioClientTransport({ command: server.command, args: server.args, env: server.env, stderr: "inherit" }));
const result = await client.callTool({ name: tool, arguments: JSON.parse(args ?? "{}") });
console.log(JSON.stringify(result));
await client.close();
