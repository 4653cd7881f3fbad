// Wind for plants exported by fogliame-export (three.js, any revision from r111 on).
//
// Every vertex of an exported plant carries its wind data: TEXCOORD_1 = (bend weight, phase)
// and TEXCOORD_2 = (leaf flutter weight, 0). addWind() makes the plant's materials move their
// vertices by it in the vertex shader, as docs/wind.md describes:
//   s  = 0.6 + 0.4 sin(2 pi (0.5 t + phase))
//   P' = P + direction * sway * bend^2 * s
//          + normal * flutter * weight * sin(2 pi (2 t + phase + weight))
//
//   import * as THREE from 'three';
//   import { addWind } from './brevra_wind.js';
//   const wind = addWind(gltf.scene, THREE, { sway: 0.05 * height, flutter: 0.005 * height });
//   // every frame:
//   wind.time.value = clock.getElapsedTime();
//
// sway and flutter are lengths in the model's units (5 % and 0.5 % of the plant's height look
// like a breeze); direction is [x, z] on the ground, in the model's own space. The motion
// repeats every 2 seconds.
export function addWind(root, THREE, options = {}) {
  const direction = options.direction || [1, 0];
  const uniforms = {
    windTime: { value: 0 },
    windSway: { value: options.sway !== undefined ? options.sway : 0.1 },
    windFlutterSize: { value: options.flutter !== undefined ? options.flutter : 0.01 },
    windDirection: { value: new THREE.Vector3(direction[0], 0, direction[1]).normalize() },
  };
  // GLTFLoader names TEXCOORD_1 'uv2' and TEXCOORD_2 'texcoord_2' before r152, 'uv1' and 'uv2'
  // from r152 on.
  const modern = parseInt(THREE.REVISION, 10) >= 152;
  const bendName = modern ? 'uv1' : 'uv2';
  const flutterName = modern ? 'uv2' : 'texcoord_2';
  const done = new Set();
  root.traverse((node) => {
    const geometry = node.isMesh ? node.geometry : null;
    if (!geometry || !geometry.attributes[bendName] || !geometry.attributes[flutterName]) return;
    geometry.setAttribute('windBend', geometry.attributes[bendName]);
    geometry.setAttribute('windFlutter', geometry.attributes[flutterName]);
    for (const material of Array.isArray(node.material) ? node.material : [node.material]) {
      if (done.has(material)) continue;
      done.add(material);
      const before = material.onBeforeCompile;
      material.onBeforeCompile = (shader, renderer) => {
        if (before) before.call(material, shader, renderer);
        Object.assign(shader.uniforms, uniforms);
        shader.vertexShader =
          'attribute vec2 windBend;\n' +
          'attribute vec2 windFlutter;\n' +
          'uniform float windTime;\n' +
          'uniform float windSway;\n' +
          'uniform float windFlutterSize;\n' +
          'uniform vec3 windDirection;\n' +
          shader.vertexShader.replace('#include <begin_vertex>', [
            '#include <begin_vertex>',
            'float windS = 0.6 + 0.4 * sin(6.2831853 * (0.5 * windTime + windBend.y));',
            'transformed += windDirection * (windSway * windBend.x * windBend.x * windS);',
            'transformed += objectNormal * (windFlutterSize * windFlutter.x *',
            '    sin(6.2831853 * (2.0 * windTime + windBend.y + windFlutter.x)));',
          ].join('\n'));
      };
      material.needsUpdate = true;
    }
  });
  return { time: uniforms.windTime, sway: uniforms.windSway, flutter: uniforms.windFlutterSize,
           direction: uniforms.windDirection };
}
