// The preview page's script (WebView2 engine): shows each content the program sends, draws maths and
// diagrams with KaTeX and Mermaid loaded on first need, keeps scrolling in step with the editor and
// hands links back to the program. Raw HTML of a document shares this page, so every document property
// the script needs is taken once, before any content arrives.
(function () {
  'use strict';
  const ASSETS = 'https://orvane.preview/assets/';
  const webview = window.chrome.webview;
  const doc = document;
  const root = doc.documentElement;
  const head = doc.head;
  const create = doc.createElement.bind(doc);
  const byId = doc.getElementById.bind(doc);
  const execCommand = doc.execCommand.bind(doc);
  const closest = Element.prototype.closest;
  const bodyOf = Object.getOwnPropertyDescriptor(Document.prototype, 'body').get;
  const parser = new DOMParser();
  const style = byId('ov-style');
  const title = byId('ov-title');
  const base = doc.querySelector('base');
  let content = byId('ov-content');

  const LIMIT = 500;
  const loads = new Map();
  const mathCache = new Map();
  const diagramCache = new Map();
  let mermaidReady = false;
  let diagramId = 0;
  let shown = 0;
  let docEnd = 0;
  let marks = null;
  let markLines = [];
  let markTops = [];
  let marksHeight = -1;
  let probeTop = 0;
  let lastTop = 0;
  let queued = false;

  const post = (message) => webview.postMessage(message);

  function remember(cache, key, value) {
    if (cache.size >= LIMIT && !cache.has(key)) cache.delete(cache.keys().next().value);
    cache.set(key, value);
    return value;
  }

  function load(name, make) {
    let promise = loads.get(name);
    if (!promise) {
      promise = new Promise((resolve, reject) => {
        const element = make();
        element.addEventListener('load', () => resolve());
        element.addEventListener('error', () => reject(new Error('Could not load ' + name)));
        head.appendChild(element);
      });
      promise.catch(() => {});
      loads.set(name, promise);
    }
    return promise;
  }

  const loadScript = (name) => load(name, () => {
    const element = create('script');
    element.src = ASSETS + name;
    return element;
  });

  const loadStyle = (name) => load(name, () => {
    const element = create('link');
    element.rel = 'stylesheet';
    element.href = ASSETS + name;
    return element;
  });

  const messageOf = (error) => (error && error.message) ? String(error.message) : String(error);

  function mathHtml(tex, display, output) {
    const key = output + (display ? 'D' : 'I') + tex;
    if (mathCache.has(key)) return mathCache.get(key);
    const html = window.katex.renderToString(tex, {displayMode: display, throwOnError: false, output: output});
    return remember(mathCache, key, html);
  }

  async function drawMaths(box, output) {
    const elements = box.querySelectorAll('span.math, div.math');
    if (elements.length === 0) return;
    try {
      await Promise.all([loadScript('katex.min.js'), loadStyle('katex.min.css')]);
    } catch (error) {
      return;
    }
    for (const element of elements) {
      try {
        element.innerHTML = mathHtml(element.textContent, element.classList.contains('display'), output);
      } catch (error) {
        element.title = messageOf(error);
      }
    }
  }

  function setUpMermaid() {
    if (mermaidReady) return;
    const computed = getComputedStyle(root);
    const v = (name) => computed.getPropertyValue(name).trim();
    const back = v('--ov-back'), fore = v('--ov-fore'), code = v('--ov-code'), line = v('--ov-line');
    window.mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      suppressErrorRendering: true,
      theme: 'base',
      fontFamily: v('--ov-font'),
      themeVariables: {
        darkMode: v('--ov-dark') === '1',
        background: back, tertiaryColor: back, edgeLabelBackground: back, labelBackground: back,
        fontFamily: v('--ov-font'),
        primaryColor: v('--ov-box'),
        primaryTextColor: fore, secondaryTextColor: fore, tertiaryTextColor: fore, textColor: fore,
        noteTextColor: fore,
        primaryBorderColor: v('--ov-accent'),
        secondaryColor: code, noteBkgColor: code,
        secondaryBorderColor: line, tertiaryBorderColor: line, lineColor: line, noteBorderColor: line,
      },
    });
    mermaidReady = true;
  }

  async function drawDiagram(source) {
    if (diagramCache.has(source)) return diagramCache.get(source);
    let result;
    let id = '';
    try {
      await loadScript('mermaid.min.js');
      setUpMermaid();
      id = 'ov-diagram-' + (++diagramId);
      const drawn = await window.mermaid.render(id, source);
      result = {svg: drawn.svg};
    } catch (error) {
      result = {error: messageOf(error)};
    } finally {
      const left = id ? byId('d' + id) : null;
      if (left) left.remove();
    }
    return remember(diagramCache, source, result);
  }

  function placeDiagram(pre, result) {
    const box = create('div');
    box.className = 'mermaid';
    const line = pre.getAttribute('data-l');
    if (line !== null) box.setAttribute('data-l', line);
    if (result.svg !== undefined) {
      box.innerHTML = result.svg;
    } else {
      // Both come from the document or the library: text, never markup.
      const message = create('pre');
      message.className = 'ov-error';
      message.textContent = result.error;
      const source = create('pre');
      source.textContent = pre.textContent;
      box.append(message, source);
    }
    pre.replaceWith(box);
  }

  async function drawDiagrams(box, isCurrent) {
    for (const pre of Array.from(box.querySelectorAll('pre.mermaid'))) {
      const result = await drawDiagram(pre.textContent);
      if (!isCurrent()) return false;
      placeDiagram(pre, result);
    }
    return true;
  }

  const scrollTop = () => root.scrollTop;
  const scrollMax = () => Math.max(0, root.scrollHeight - root.clientHeight);

  function prepareMarks() {
    if (marks === null) {
      marks = Array.from(content.querySelectorAll('[data-l]'));
      markLines = new Array(marks.length).fill(undefined);
      markTops = new Array(marks.length).fill(undefined);
      marksHeight = -1;
    }
    if (root.scrollHeight !== marksHeight) {
      markTops.fill(undefined);
      marksHeight = root.scrollHeight;
    }
    probeTop = scrollTop();
    return marks.length > 0;
  }

  function markLine(i) {
    if (markLines[i] === undefined) {
      const value = parseInt(marks[i].getAttribute('data-l'), 10);
      markLines[i] = Number.isNaN(value) ? 0 : value;
    }
    return markLines[i];
  }

  function markTop(i) {
    if (markTops[i] === undefined) markTops[i] = marks[i].getBoundingClientRect().top + probeTop;
    return markTops[i];
  }

  // The marks at and after the last one whose key is at most value: [l0, t0, l1, t1].
  function bracket(keyOf, value, end) {
    let lo = 0, hi = marks.length - 1, at = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (keyOf(mid) <= value) {
        at = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    const l0 = at < 0 ? 0 : markLine(at), t0 = at < 0 ? 0 : markTop(at);
    const last = at + 1 >= marks.length;
    const l1 = last ? end : markLine(at + 1), t1 = last ? marksHeight : markTop(at + 1);
    return [l0, t0, l1, t1];
  }

  function topForLine(line, end) {
    const [l0, t0, l1, t1] = bracket(markLine, line, end);
    return l1 > l0 ? t0 + (line - l0) / (l1 - l0) * (t1 - t0) : t0;
  }

  function lineForTop(top, end) {
    const [l0, t0, l1, t1] = bracket(markTop, top, end);
    return t1 > t0 ? l0 + Math.min(1, (top - t0) / (t1 - t0)) * (l1 - l0) : l0;
  }

  function scrollToLine(line, end) {
    docEnd = end;
    prepareMarks();
    const target = line <= 0 ? 0 : line >= end ? scrollMax() : topForLine(line, end);
    root.scrollTop = Math.min(Math.max(target, 0), scrollMax());
    lastTop = Math.round(scrollTop());
  }

  function reportScroll() {
    queued = false;
    const top = Math.round(scrollTop());
    if (top === lastTop) return;
    lastTop = top;
    prepareMarks();
    const line = top <= 0 ? 0 : top + 1 >= scrollMax() ? docEnd : lineForTop(top, docEnd);
    post({t: 'scroll', line: line});
  }

  async function showContent(message) {
    const number = ++shown;
    const isCurrent = () => shown === number;
    base.href = message.base;
    title.textContent = message.title;
    const next = create('div');
    next.id = 'ov-content';
    next.innerHTML = message.html;
    await drawMaths(next, 'htmlAndMathml');
    if (!isCurrent()) return;
    if (!await drawDiagrams(next, isCurrent)) return;
    content.replaceWith(next);
    content = next;
    docEnd = message.end;
    marks = null;
    if (message.follow) {
      scrollToLine(message.line, message.end);
    } else {
      if (message.newDoc) root.scrollTop = 0;
      lastTop = Math.round(scrollTop());
    }
    post({t: 'rendered', seq: message.seq});
  }

  async function exportCopy(message) {
    const body = bodyOf.call(parser.parseFromString(message.html, 'text/html'));
    await drawMaths(body, 'mathml');
    await drawDiagrams(body, () => true);
    post({t: 'export', id: message.id, html: body.innerHTML});
  }

  function setStyle(css) {
    style.textContent = css;
    mermaidReady = false;
    diagramCache.clear();
  }

  function scrollToAnchor(id) {
    let target = byId(id);
    if (!target) {
      try {
        target = byId(decodeURIComponent(id));
      } catch (error) {
        target = null;
      }
    }
    if (target) target.scrollIntoView({block: 'start'});
  }

  function follow(event) {
    const target = event.target;
    if (!(target instanceof Element)) return;
    const link = closest.call(target, 'a');
    if (!link) return;
    event.preventDefault();
    const address = link.getAttribute('href') ?? link.getAttribute('xlink:href') ??
        link.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    if (address === null) return;
    if (address.startsWith('#')) {
      scrollToAnchor(address.slice(1));
      return;
    }
    let url;
    try {
      url = new URL(address, base.href);
    } catch (error) {
      return;
    }
    post({t: 'link', url: url.href});
  }

  function forgetPositions() {
    marksHeight = -1;
  }

  webview.addEventListener('message', (event) => {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    switch (message.t) {
      case 'content': showContent(message); break;
      case 'css': setStyle(message.css); break;
      case 'scroll': scrollToLine(message.line, message.end); break;
      case 'anchor': scrollToAnchor(message.id); break;
      case 'selectAll': window.getSelection().selectAllChildren(content); break;
      case 'copy': execCommand('copy'); break;
      case 'export': exportCopy(message); break;
    }
  });
  window.addEventListener('scroll', () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(reportScroll);
  }, {passive: true});
  root.addEventListener('click', follow, true);
  root.addEventListener('auxclick', (event) => {
    if (event.button === 1) follow(event);
  }, true);
  root.addEventListener('load', forgetPositions, true);
  window.addEventListener('resize', forgetPositions);
  if (doc.fonts) doc.fonts.addEventListener('loadingdone', forgetPositions);
  post({t: 'ready'});
})();
