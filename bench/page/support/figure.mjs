// Prints a figure's median over runs, with its smallest and largest value beside it.
export function figure(name, values, unit) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`figure: ${name} ${median.toFixed(1)} ${unit}`);
  console.log(`figure: ${name}_min ${sorted[0].toFixed(1)} ${unit}`);
  console.log(`figure: ${name}_max ${sorted[sorted.length - 1].toFixed(1)} ${unit}`);
}
